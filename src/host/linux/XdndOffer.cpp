/*
 * Offers files to other programs by XDND, playing the drag source on its own xcb connection.
 * MakeXdndOffer connects and encodes the paths once; HoverAt then finds the window under the
 * pointer and sends it a place, and Drop waits for its answer and ends the talk with a drop or a
 * leave. Answers and requests for the list come in as events, so they are handled only while Serve
 * runs, also after the drop, when the target fetches the list. `talk_` is set from the enter
 * message until the drop or leave.
 */
#include "host/linux/XdndOffer.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace partiscope::host {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t OldestVersion = 3;
constexpr std::uint32_t OwnVersion = 5;

/// A file manager refuses until it has fetched the list, so a refusal stands only after a while.
constexpr auto TimeToReconsider = 500ms;
constexpr auto TimeToAnswer = 3s;

using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

/// Replies and events are the caller's to free.
template <class T>
auto Owned(T* reply) {
    return std::unique_ptr<T, decltype(&std::free)>(reply, std::free);
}

std::string UriList(const std::vector<std::filesystem::path>& files) {
    constexpr std::string_view Plain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~/";
    constexpr std::string_view Digits = "0123456789ABCDEF";
    std::string list;
    for (const std::filesystem::path& file : files) {
        list += "file://";
        for (const char c : file.native()) {
            const auto byte = static_cast<unsigned char>(c);
            if (Plain.find(c) != std::string_view::npos)
                list += c;
            else
                list += {'%', Digits[byte >> 4], Digits[byte & 15]};
        }
        list += "\r\n";
    }
    return list;
}

class XdndOffer final : public FileOffer {
public:
    XdndOffer(Connection connection, xcb_window_t root, std::string uriList)
        : connection_(std::move(connection)), root_(root), uriList_(std::move(uriList)) {
        // This window is not mapped; it names the source in messages and owns the selection.
        xcb_create_window(X(), 0, own_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0,
                          nullptr);
    }

    void HoverAt(int x, int y, std::uint32_t time) override {
        const Target found = FindTarget({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
        // The leave must go out before `target_` changes, because End sends to the window held
        // there.
        if (found.Window != target_.Window)
            Withdraw();
        target_ = found;
        time_ = time;
        Offer();
    }

    bool IsAccepted() const override { return talk_ && talk_->Accepted; }

    bool AwaitAnswer() override {
        const auto start = std::chrono::steady_clock::now();
        // An acceptance counts only once no question is outstanding, as it may belong to an older
        // place.
        while (talk_ && !(talk_->Accepted && !talk_->Asked)) {
            if (std::chrono::steady_clock::now() - start > (talk_->Asked ? TimeToAnswer : TimeToReconsider))
                return false;
            std::this_thread::sleep_for(10ms);
            Serve();
            if (!talk_->Accepted && !talk_->Asked)
                Offer();
        }
        return IsAccepted();
    }

    void Withdraw() override { End(leave_, 0); }

    bool Drop() override {
        // Late answers to the last offer must not pass for answers to this one.
        Serve();
        Offer();
        // Kept in a variable because End clears `talk_`, after which IsAccepted is false.
        const bool accepted = AwaitAnswer();
        End(accepted ? drop_ : leave_, accepted ? time_ : 0);
        return accepted;
    }

    int Descriptor() const override { return xcb_get_file_descriptor(X()); }

    void Serve() override {
        while (const auto event = Owned(xcb_poll_for_event(X()))) {
            // The server sets this bit in events that another client sent, as the target's answers
            // are; without the mask they would match no type.
            constexpr int SentFlag = 0x80;
            if ((event->response_type & ~SentFlag) == XCB_SELECTION_REQUEST)
                Deliver(reinterpret_cast<const xcb_selection_request_event_t&>(*event));
            else if ((event->response_type & ~SentFlag) == XCB_CLIENT_MESSAGE)
                Hear(reinterpret_cast<const xcb_client_message_event_t&>(*event));
        }
    }

private:
    struct Target {
        xcb_window_t Window = XCB_NONE;
        /// The window itself, or one that speaks for it.
        xcb_window_t Recipient = XCB_NONE;
        // The lower of the two sides' versions: 5 against a target's 4 gives 4.
        std::uint32_t Version = 0;
        /// Within the window, which may be moved before the drop.
        xcb_point_t Place{};
    };

    /// From entering the target to leaving it.
    struct Talk {
        bool Accepted = false;
        /// The answer to a place is outstanding, and no other may be sent before it.
        bool Asked = false;
        // A place was due while an answer was outstanding. Hear sends the newest one then, so many
        // moves cost one message.
        bool MovedSince = false;
    };

    xcb_connection_t* X() const { return connection_.get(); }

    xcb_atom_t Atom(std::string_view name) const {
        const auto request = xcb_intern_atom(X(), 0, static_cast<std::uint16_t>(name.size()), name.data());
        const auto reply = Owned(xcb_intern_atom_reply(X(), request, nullptr));
        return reply ? reply->atom : XCB_NONE;
    }

    /// 0 when the window has no such property.
    std::uint32_t Property(xcb_window_t window, xcb_atom_t name) const {
        const auto request = xcb_get_property(X(), 0, window, name, XCB_ATOM_ANY, 0, 1);
        const auto reply = Owned(xcb_get_property_reply(X(), request, nullptr));
        std::uint32_t value = 0;
        // A value of another size counts as none; the 1 above asks for a single 32-bit unit.
        if (reply && xcb_get_property_value_length(reply.get()) == sizeof value)
            std::memcpy(&value, xcb_get_property_value(reply.get()), sizeof value);
        return value;
    }

    /// Empty when one of the windows is gone.
    auto Translated(xcb_point_t point, xcb_window_t from, xcb_window_t to) const {
        const auto request = xcb_translate_coordinates(X(), from, to, point.x, point.y);
        return Owned(xcb_translate_coordinates_reply(X(), request, nullptr));
    }

    // Goes down from the root through the child under the point and stops at the first window that
    // announces a version of at least OldestVersion. A window that is gone, or the end of the
    // children, gives an empty target.
    Target FindTarget(xcb_point_t onScreen) const {
        for (xcb_window_t window = root_; window != XCB_NONE;) {
            const auto within = Translated(onScreen, root_, window);
            if (!within)
                break;
            const xcb_window_t proxy = Property(window, proxy_);
            // A proxy counts only if its own property names itself; one left behind by a program
            // that has ended fails this, and the window speaks for itself.
            const xcb_window_t recipient = proxy != XCB_NONE && Property(proxy, proxy_) == proxy ? proxy : window;
            const std::uint32_t version = Property(recipient, aware_);
            // The desktop takes drops only where no window covers it.
            if (version >= OldestVersion && (window != root_ || within->child == XCB_NONE))
                return {window, recipient, std::min(version, OwnVersion), {within->dst_x, within->dst_y}};
            window = within->child;
        }
        return {};
    }

    void Offer() {
        if (!talk_ && target_.Window != XCB_NONE) {
            talk_ = Talk();
            // Ownership comes before the enter message, since the target may ask for the list as
            // soon as it hears of it.
            xcb_set_selection_owner(X(), own_, selection_, XCB_CURRENT_TIME);
            // The version sits in the top byte, 5 giving 0x05000000; bit 0 stays clear, as the
            // list of types fits the message.
            Send(enter_, {target_.Version << 24, uriListType_});
        }
        if (talk_)
            SendPlace(*talk_);
        // Waiting for replies has taken whatever else had come off the descriptor.
        Serve();
    }

    void SendPlace(Talk& talk) {
        // While an answer is outstanding this only notes that the place is due again.
        talk.MovedSince = talk.Asked;
        if (std::exchange(talk.Asked, true))
            return;
        if (const auto onScreen = Translated(target_.Place, target_.Window, root_)) {
            // x goes in the high half and y in the low: 300, 200 gives 0x012C00C8. Without the
            // 16-bit cast a negative y would spread its sign over x.
            const std::uint32_t x = static_cast<std::uint16_t>(onScreen->dst_x);
            Send(position_, {0, x << 16 | static_cast<std::uint16_t>(onScreen->dst_y), time_, copy_});
        } else {
            // A window is gone, so no answer is awaited.
            talk = {};
        }
    }

    void End(xcb_atom_t message, std::uint32_t time) {
        // Emptied before sending, so a second call sends nothing.
        if (std::exchange(talk_, std::nullopt))
            Send(message, {0, time});
    }

    // The message names the target window even when a proxy receives it. The source's window fills
    // the first data word and `words` the other four.
    void Send(xcb_atom_t type, const std::array<std::uint32_t, 4>& words) const {
        xcb_client_message_event_t message{
            .response_type = XCB_CLIENT_MESSAGE, .format = 32, .window = target_.Window, .type = type};
        message.data.data32[0] = own_;
        std::ranges::copy(words, &message.data.data32[1]);
        SendEvent(target_.Recipient, message);
    }

    template <class Event>
    void SendEvent(xcb_window_t recipient, const Event& event) const {
        // The protocol's events are all of this size, whatever their structures take.
        std::array<char, 32> bytes{};
        std::memcpy(bytes.data(), &event, sizeof event);
        xcb_send_event(X(), 0, recipient, XCB_EVENT_MASK_NO_EVENT, bytes.data());
        // xcb holds requests back until a flush; this also sends off the properties that Deliver
        // has written.
        xcb_flush(X());
    }

    void Hear(const xcb_client_message_event_t& message) {
        const xcb_window_t sender = message.data.data32[0];
        // A late answer from a window already left must not change the talk with the present one.
        if (message.type != status_ || !talk_ || (sender != target_.Window && sender != target_.Recipient))
            return;
        talk_->Accepted = (message.data.data32[1] & 1) != 0;
        talk_->Asked = false;
        if (talk_->MovedSince)
            SendPlace(*talk_);
    }

    void Deliver(const xcb_selection_request_event_t& request) const {
        // Each piece must fit one request.
        constexpr std::size_t PieceBytes = 0x10000;
        // It goes back to the requestor as the place of the data; XCB_NONE there means refusal.
        xcb_atom_t property = request.property;
        if (request.target == uriListType_) {
            // The first piece replaces the property and the others append: 150000 bytes go as
            // 65536, 65536 and 18928.
            for (std::size_t at = 0; at < uriList_.size(); at += PieceBytes)
                xcb_change_property(X(), at == 0 ? XCB_PROP_MODE_REPLACE : XCB_PROP_MODE_APPEND, request.requestor,
                                    property, uriListType_, 8,
                                    static_cast<std::uint32_t>(std::min(PieceBytes, uriList_.size() - at)),
                                    &uriList_[at]);
        } else if (request.target == targets_) {
            xcb_change_property(X(), XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 1,
                                &uriListType_);
        } else {
            property = XCB_NONE;
        }
        // Sent last, since the requestor reads the property on hearing this.
        SendEvent(request.requestor, xcb_selection_notify_event_t{.response_type = XCB_SELECTION_NOTIFY,
                                                                  .time = request.time,
                                                                  .requestor = request.requestor,
                                                                  .selection = request.selection,
                                                                  .target = request.target,
                                                                  .property = property});
    }

    // Must stay above the id and atoms, which are made through it during construction, in order of
    // declaration.
    Connection connection_;
    xcb_window_t root_;
    std::string uriList_;
    const xcb_window_t own_ = xcb_generate_id(X());
    const xcb_atom_t aware_ = Atom("XdndAware");
    const xcb_atom_t proxy_ = Atom("XdndProxy");
    const xcb_atom_t selection_ = Atom("XdndSelection");
    const xcb_atom_t enter_ = Atom("XdndEnter");
    const xcb_atom_t position_ = Atom("XdndPosition");
    const xcb_atom_t status_ = Atom("XdndStatus");
    const xcb_atom_t leave_ = Atom("XdndLeave");
    const xcb_atom_t drop_ = Atom("XdndDrop");
    const xcb_atom_t copy_ = Atom("XdndActionCopy");
    const xcb_atom_t targets_ = Atom("TARGETS");
    const xcb_atom_t uriListType_ = Atom("text/uri-list");

    Target target_;
    std::uint32_t time_ = XCB_CURRENT_TIME;
    std::optional<Talk> talk_;
};

} // namespace

Result<std::unique_ptr<FileOffer>> MakeXdndOffer(const std::vector<std::filesystem::path>& files) {
    int screenNumber = 0;
    Connection connection(xcb_connect(nullptr, &screenNumber), xcb_disconnect);
    // xcb_connect gives a connection object even when it fails, so the error has to be asked for.
    if (xcb_connection_has_error(connection.get()) != 0)
        return std::errc::connection_refused;
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (; screenNumber > 0; --screenNumber)
        xcb_screen_next(&screen);
    return std::make_unique<XdndOffer>(std::move(connection), screen.data->root, UriList(files));
}

} // namespace partiscope::host

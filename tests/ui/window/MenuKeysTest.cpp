/*
 * Checks how the main window's menu bar answers F10, a lone tap of Alt, and the keys and clicks
 * that follow. The fixture adds to WindowBench a reader for the highlighted caption and two ways
 * to send Alt: as a tap, or held down around other input. Where a menu or dialog is due to open,
 * its handler is queued with Expect before the key that opens it, because WindowBench fails the
 * test on a popup without one.
 */
#include "ui/window/WindowBench.h"

#include <QMenu>
#include <QMenuBar>

namespace partiscope {
namespace {

class MenuKeys : public WindowBench {
protected:
    QMenuBar& Bar() const { return *window->menuBar(); }
    /// The caption of the menu that the bar highlights, or empty.
    std::string Highlighted() const {
        const QAction* action = Bar().activeAction();
        return action != nullptr ? action->text().toStdString() : "";
    }
    void TapAlt() { Key(Qt::Key_Alt, Qt::AltModifier); }
    /// Holds Alt down, as a person does who means a shortcut, and lets go after `during`.
    void WithAltHeld(const std::function<void(QWidget& focus)>& during) {
        // Press and release go to the same widget even if `during` moves the focus. Unlike Key(),
        // this does not activate the window, and some widget must already have the focus.
        QWidget& focus = *window->focusWidget();
        QTest::keyPress(&focus, Qt::Key_Alt, Qt::AltModifier);
        during(focus);
        QTest::keyRelease(&focus, Qt::Key_Alt, Qt::AltModifier);
        QApplication::processEvents();
    }
};

struct Walk {
    const char* Name;
    std::vector<int> Keys;
    const char* Highlighted;
};

TEST_F(MenuKeys, F10OrAltAloneHighlightsTheFirstMenuAndTheArrowsWalkTheBar) {
    // Qt::Key_Alt stands for a tap of Alt alone.
    const Walk walks[] = {{"F10", {Qt::Key_F10}, "Drives"},
                          {"Alt", {Qt::Key_Alt}, "Drives"},
                          {"Right", {Qt::Key_F10, Qt::Key_Right, Qt::Key_Right}, "Commands"},
                          {"Left round", {Qt::Key_Alt, Qt::Key_Left}, "Help"},
                          {"F10 twice", {Qt::Key_F10, Qt::Key_F10}, ""},
                          {"Alt twice", {Qt::Key_Alt, Qt::Key_Alt}, ""},
                          {"F10 then Alt", {Qt::Key_F10, Qt::Key_Right, Qt::Key_Alt}, ""},
                          {"Esc", {Qt::Key_Alt, Qt::Key_Escape}, ""}};
    Start();
    for (const Walk& walk : walks) {
        SCOPED_TRACE(walk.Name);
        // Each walk must give the focus back to this widget, so that the next one starts from the
        // same state. A walk that ends on a menu still needs an Esc for that; one with an empty
        // caption has already left the bar.
        QWidget* before = window->focusWidget();
        for (const int key : walk.Keys)
            key == Qt::Key_Alt ? TapAlt() : Key(key);
        EXPECT_EQ(Highlighted(), walk.Highlighted);
        EXPECT_EQ(Bar().hasFocus(), *walk.Highlighted != '\0');
        if (Bar().hasFocus())
            Key(Qt::Key_Escape);
        EXPECT_EQ(window->focusWidget(), before);
    }
}

TEST_F(MenuKeys, AHighlightedMenuShowsAsSuchWhileClosed) {
    Start();
    const auto look = [this] { return Bar().grab(Bar().actionGeometry(Bar().actions().front())).toImage(); };
    const QImage plain = look();
    Key(Qt::Key_F10);
    EXPECT_NE(look(), plain);
}

TEST_F(MenuKeys, DownOpensTheHighlightedMenuAndEscGoesBackOneStepAndF10AllTheWay) {
    Start();
    QWidget* before = window->focusWidget();
    // Both handlers are queued up front because the second menu opens from within the first
    // handler: Down opens mDrive, Right moves on to mView, and Esc closes that.
    Expect([](QWidget& menu) {
        EXPECT_EQ(menu.objectName(), "mDrive");
        QTest::keyClick(&menu, Qt::Key_Right);
    });
    Expect([](QWidget& menu) {
        EXPECT_EQ(menu.objectName(), "mView");
        QTest::keyClick(&menu, Qt::Key_Escape);
    });
    Key(Qt::Key_F10);
    Key(Qt::Key_Down);
    // Esc in the open menu went back one step only, so a second one is needed to leave the bar.
    EXPECT_EQ(Highlighted(), "View");
    Key(Qt::Key_Escape);
    EXPECT_EQ(Highlighted(), "");

    Expect([](QWidget& menu) { QTest::keyClick(&menu, Qt::Key_F10); });
    Key(Qt::Key_F10);
    Key(Qt::Key_Down);
    EXPECT_EQ(Highlighted(), "");
    EXPECT_EQ(window->focusWidget(), before);
}

TEST_F(MenuKeys, AltWithAKeyOrAClickIsNoTapAndItsShortcutsStillWork) {
    Start();
    ClickDrive("C: (WORK)");
    // If Alt+Return opened no dialog, this handler would stay queued and the fixture's destructor
    // would fail the test.
    Expect([](QWidget& dialog) { dialog.close(); });
    WithAltHeld([](QWidget& focus) { QTest::keyClick(&focus, Qt::Key_Return, Qt::AltModifier); });
    EXPECT_EQ(Highlighted(), "");

    WithAltHeld([this](QWidget& /*focus*/) { ClickDrive("C: (WORK)"); });
    EXPECT_EQ(Highlighted(), "");
    // The tap that follows is one again.
    TapAlt();
    EXPECT_EQ(Highlighted(), "Drives");
    Key(Qt::Key_Escape);

    WithAltHeld([](QWidget& focus) { QTest::keyClick(&focus, Qt::Key_F4, Qt::AltModifier); });
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MenuKeys, AClickElsewhereLeavesTheBarAlsoWhereItTakesNoFocus) {
    Start();
    QWidget* before = window->focusWidget();
    QWidget& sideBar = *Find<TExBar>("SideBar").widget();
    Key(Qt::Key_F10);
    // This click must return the focus to the earlier widget. The drive list below may take it
    // instead, so there only the bar's loss of it is checked.
    Click(sideBar, {5, sideBar.height() - 5});
    EXPECT_EQ(Highlighted(), "");
    EXPECT_EQ(window->focusWidget(), before);

    Key(Qt::Key_F10);
    ClickDrive("C: (WORK)");
    EXPECT_EQ(Highlighted(), "");
    EXPECT_FALSE(Bar().hasFocus());
}

TEST_F(MenuKeys, LeavingTheWindowLeavesTheBarAndComingBackGivesTheKeysBack) {
    Start();
    QWidget* before = window->focusWidget();
    Key(Qt::Key_F10);
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QApplication::processEvents();
    EXPECT_EQ(Highlighted(), "");
    EXPECT_EQ(window->focusWidget(), before);
}

TEST_F(MenuKeys, F10AndAltReachNoMenuWhileADialogIsUp) {
    Start();
    // The keys go straight to the dialog because Key() would first activate the main window. A
    // failed ASSERT leaves only this handler; the event filter then rejects the dialog.
    Expect([this](QWidget& dialog) {
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(&dialog, Qt::Key_F10);
        QTest::keyClick(&dialog, Qt::Key_Alt, Qt::AltModifier);
        QApplication::processEvents();
        EXPECT_EQ(Highlighted(), "");
        dialog.close();
    });
    Choose("miAbout");
    EXPECT_EQ(Highlighted(), "");
}

} // namespace
} // namespace partiscope

/*
 * Gives the tests scratch folders, whole-file reads and writes, and a way to run programs through
 * the shell. RunProgram builds on the rest: it quotes the words, sends standard error to a file in
 * a TempFolder of its own and reads that back at the end. RunTool turns a status other than 0 into
 * an exception.
 */
#include "support/HostFiles.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace partiscope {
namespace {

namespace fs = std::filesystem;

// Between single quotes the shell expands nothing, so only the quote itself needs care: it's
// becomes 'it'\''s'.
std::string ShellQuoted(std::string_view word) {
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string(R"('\'')") : std::string(1, c);
    return quoted + '\'';
}

template <class Container>
Container ReadAs(const fs::path& file) {
    Container content;
    content.resize(fs::file_size(file));
    if (!std::ifstream(file, std::ios::binary).read(reinterpret_cast<char*>(content.data()), std::ssize(content)))
        throw std::runtime_error("Cannot read " + file.string());
    return content;
}

} // namespace

TempFolder::TempFolder() {
    // mkdtemp writes the final name over the X's. The canonical parent keeps links out of the
    // path, so that it can be compared with resolved paths.
    std::string pattern = fs::canonical(fs::temp_directory_path()) / "partiscope-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("Cannot create " + pattern);
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string ReadText(const fs::path& file) {
    return ReadAs<std::string>(file);
}

Bytes ReadBytes(const fs::path& file) {
    return ReadAs<Bytes>(file);
}

fs::path WriteText(const fs::path& file, std::string_view text) {
    fs::create_directories(file.parent_path());
    // flush brings a late failure, such as a full disk, to light here; the stream's destructor
    // would keep it silent.
    if (!std::ofstream(file, std::ios::binary).write(text.data(), std::ssize(text)).flush())
        throw std::runtime_error("Cannot write " + file.string());
    return file;
}

fs::path WriteBytes(const fs::path& file, const Bytes& bytes) {
    return WriteText(file, ByteView(bytes).Text());
}

void WriteAt(const fs::path& file, std::uint64_t offset, std::string_view text) {
    // Without `in` the stream would empty the file on opening. With it, the file must already
    // exist.
    std::ofstream stream(file, std::ios::binary | std::ios::in);
    if (!stream.seekp(static_cast<std::streamoff>(offset)).write(text.data(), std::ssize(text)).flush())
        throw std::runtime_error("Cannot write " + file.string());
}

FileTree ReadTree(const fs::path& folder) {
    FileTree tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // is_regular_file follows links, so they have to be ruled out separately.
        if (!entry.is_symlink() && entry.is_regular_file())
            tree[entry.path().lexically_relative(folder)] = ReadText(entry.path());
    }
    return tree;
}

ProgramRun RunProgram(const std::vector<std::string>& words) {
    const TempFolder folder;
    const fs::path errors = folder / "errors";
    // The tools that format and attach volumes are not on an ordinary user's path.
    std::string command = R"(export PATH="$PATH:/usr/sbin:/sbin" LC_ALL=C.UTF-8 TZ=UTC; exec </dev/null 2>)" +
                          ShellQuoted(errors.string()) + ';';
    for (const std::string& word : words)
        command += ' ' + ShellQuoted(word);

    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("Cannot start " + words.front());
    ProgramRun run;
    std::array<char, 0x10000> block;
    // The pipe is read to its end before pclose waits, as a program blocked on a full pipe would
    // never exit.
    while (const std::size_t count = std::fread(block.data(), 1, block.size(), pipe))
        run.Output.append(block.data(), count);
    const int status = ::pclose(pipe);
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Errors = ReadText(errors);
    return run;
}

// The output keeps its final newline, so a caller that wants a bare path has to cut it off.
std::string RunTool(const std::vector<std::string>& words) {
    ProgramRun run = RunProgram(words);
    if (run.Status != 0)
        throw std::runtime_error("Failed: " + words.front() + ": " + run.Errors);
    return std::move(run.Output);
}

} // namespace partiscope

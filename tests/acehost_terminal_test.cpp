// acehost on a terminal, as a person uses it: the overwrite and volume
// prompts, the progress bar and Ctrl-C, driven through a pseudo-terminal.
#include <gtest/gtest.h>

#if defined(_WIN32)

// Consoles under wine cannot be driven like a pseudo-terminal; the Windows
// build runs the non-terminal tests only.
TEST(HostTerminal, NeedsAPseudoTerminal) { GTEST_SKIP() << "native only"; }

#else

#include "acehost_run.h"
#include "support/archive_files.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using acewrite::Archive;
using acewrite::Bytes;

namespace {

// acehost on the slave side of a pseudo-terminal; the test types and reads
// on the master side.
class Terminal {
public:
    Terminal(const std::vector<std::string>& args, const std::string& cwd) {
        struct winsize size{};
        size.ws_row = 24;
        size.ws_col = 100;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            if (chdir(cwd.c_str()) != 0) _exit(126);
            ExecHost(args);
        }
    }
    ~Terminal() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }

    // Reads until text has appeared after what earlier calls consumed.
    bool Expect(const std::string& text, int seconds = 20) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            size_t at = output.find(text, seen_);
            if (at != std::string::npos) {
                seen_ = at + text.size();
                return true;
            }
            if (!ReadSome(deadline)) return false;
        }
    }
    void Type(const std::string& text) { ASSERT_EQ(write(master_, text.data(), text.size()), ssize_t(text.size())); }
    pid_t Pid() const { return pid_; }

    // Reads to the end and returns the exit status (-1 on a timeout or a signal).
    int Wait(int seconds = 60) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (ReadSome(deadline)) {
        }
        int status = 0;
        if (std::chrono::steady_clock::now() >= deadline) kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    size_t Count(const std::string& text) const {
        size_t count = 0;
        for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++count;
        return count;
    }

    std::string output;

private:
    // False at the end of the output (the child closed the terminal) or at the deadline.
    bool ReadSome(std::chrono::steady_clock::time_point deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        struct pollfd wait{master_, POLLIN, 0};
        if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[4096];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return false; // EIO once the slave side is closed
        output.append(buffer, static_cast<size_t>(n));
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    size_t seen_ = 0;
};

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

class HostTerminal : public ::testing::Test {
protected:
    TempDir dir;
    fs::path out = fs::path(dir.File("out"));

    std::string Read(const std::string& name) const { return ReadWholeFile((out / name).string()); }
};

TEST_F(HostTerminal, OverwritePromptAnswers) {
    Archive archive;
    for (const char* name : {"one.txt", "two.txt", "three.txt"})
        archive.entries.push_back(acewrite::StoredFile(name, Text(std::string("new ") + name)));
    const std::string path = WriteArchiveFile(dir, "a.ace", archive);
    struct Case {
        std::vector<std::string> answers; // one per prompt
        std::vector<bool> replaced;       // one.txt, two.txt, three.txt
        int status;
    };
    const Case cases[] = {
        {{"y", "n", "y"}, {true, false, true}, 0}, // declined files are what the user asked for
        {{"x", "A"}, {true, true, true}, 0},      // an answer that is no choice asks again
        {{"N"}, {false, false, false}, 0},
        {{"y", "q"}, {true, false, false}, 3},
    };
    for (const Case& c : cases) {
        fs::create_directories(out);
        for (const char* name : {"one.txt", "two.txt", "three.txt"}) std::ofstream(out / name) << "old";
        Terminal terminal({"extract", path}, out.string());
        for (const std::string& answer : c.answers) {
            ASSERT_TRUE(terminal.Expect(" bytes of 2020-06-15 12:30? [y]es/[n]o/[A]ll/[N]one/[r]ename/[q]uit: "))
                << terminal.output;
            terminal.Type(answer + "\n");
        }
        EXPECT_EQ(terminal.Wait(), c.status) << c.answers[0] << "\n" << terminal.output;
        EXPECT_EQ(terminal.Count("[q]uit: "), c.answers.size()) << terminal.output;
        const char* names[] = {"one.txt", "two.txt", "three.txt"};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Read(names[i]), c.replaced[i] ? std::string("new ") + names[i] : "old")
                << c.answers[0] << " " << names[i] << "\n" << terminal.output;
    }
}

// The prompt shows the existing file beside the entry; [r]ename writes the
// entry under the name typed and leaves the existing file as it was.
TEST_F(HostTerminal, RenameKeepsBothFiles) {
    Archive archive;
    archive.entries.push_back(acewrite::StoredFile("docs\\note.txt", Text("from the archive")));
    const std::string path = WriteArchiveFile(dir, "a.ace", archive);
    fs::create_directories(out / "docs");
    std::ofstream(out / "docs" / "note.txt") << "mine";
    std::ofstream(out / "docs" / "taken.txt") << "taken";
    Terminal terminal({"extract", path}, out.string());
    ASSERT_TRUE(terminal.Expect("Overwrite docs/note.txt (4 bytes, ")) << terminal.output;
    ASSERT_TRUE(terminal.Expect(") with the archive's 16 bytes of 2020-06-15 12:30? ")) << terminal.output;
    ASSERT_TRUE(terminal.Expect("[r]ename/[q]uit: ")) << terminal.output;
    terminal.Type("r\n");
    ASSERT_TRUE(terminal.Expect("New name for docs/note.txt (Enter keeps the existing file): ")) << terminal.output;
    terminal.Type("taken.txt\n");
    ASSERT_TRUE(terminal.Expect("exists too.")) << terminal.output;
    terminal.Type("note-2.txt\n");
    EXPECT_EQ(terminal.Wait(), 0) << terminal.output;
    EXPECT_EQ(Read("docs/note.txt"), "mine");
    EXPECT_EQ(Read("docs/note-2.txt"), "from the archive");
    EXPECT_EQ(Read("docs/taken.txt"), "taken");
    EXPECT_EQ(std::distance(fs::directory_iterator(out / "docs"), fs::directory_iterator()), 3) << "nothing left aside";
}

TEST_F(HostTerminal, MissingVolumeIsAskedFor) {
    Archive archive;
    archive.volumeDataLimit = 3000;
    Bytes data(7000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    archive.entries.push_back(acewrite::StoredFile("spans.bin", data));
    std::vector<std::string> volumes = acewrite::WriteArchive(dir.File("set.ace"), archive);
    ASSERT_EQ(volumes.size(), 3u);
    fs::path elsewhere = fs::path(dir.File("elsewhere"));
    fs::create_directories(elsewhere);
    fs::rename(volumes[1], elsewhere / fs::path(volumes[1]).filename());

    {
        Terminal terminal({"extract", volumes[0], "-C", out.string()}, dir.Path().string());
        ASSERT_TRUE(terminal.Expect("Path of the volume or its directory (Enter skips it): ")) << terminal.output;
        terminal.Type("nowhere\n");
        ASSERT_TRUE(terminal.Expect("not found.")) << terminal.output;
        ASSERT_TRUE(terminal.Expect("(Enter skips it): ")) << terminal.output;
        // Another volume of the set: its own archive header says which it is.
        terminal.Type("set.C01\n");
        ASSERT_TRUE(terminal.Expect("set.C01 is volume 2 of a set, not volume 1, which comes next.")) << terminal.output;
        ASSERT_TRUE(terminal.Expect("(Enter skips it): ")) << terminal.output;
        // The directory will do, named from where acehost started (not from -C).
        terminal.Type("elsewhere\n");
        EXPECT_EQ(terminal.Wait(), 0) << terminal.output;
        EXPECT_TRUE(Read("spans.bin") == std::string(data.begin(), data.end()));
    }
    {
        Terminal terminal({"test", volumes[0]}, dir.Path().string());
        ASSERT_TRUE(terminal.Expect("(Enter skips it): ")) << terminal.output;
        terminal.Type("\n");
        EXPECT_EQ(terminal.Wait(), 2) << terminal.output;
        EXPECT_NE(terminal.output.find("skipped; the entry continued there is incomplete"), std::string::npos)
            << terminal.output;
        EXPECT_NE(terminal.output.find("spans.bin is incomplete: its data goes on in " + volumes[1]), std::string::npos)
            << terminal.output;
        EXPECT_NE(terminal.output.find("The set goes on beyond " + volumes[0] + ": " + volumes[1] +
                                       " was not read, nor anything after it."),
                  std::string::npos)
            << terminal.output;
    }
}

TEST_F(HostTerminal, ProgressBarShowsBytesAndEntries) {
    Archive archive;
    for (int i = 0; i < 4; ++i)
        archive.entries.push_back(acewrite::StoredFile("file" + std::to_string(i) + ".bin", Bytes(300000, 'p')));
    WriteArchiveFile(dir, "a.ace", archive);
    // The archive named from where acehost starts: the plan must find it after -C too.
    Terminal terminal({"extract", "a.ace", "-C", "out"}, dir.Path().string());
    EXPECT_EQ(terminal.Wait(), 0) << terminal.output;
    EXPECT_NE(terminal.output.find("100% [####################] 4/4  1171.9 KiB/1171.9 KiB  "), std::string::npos)
        << terminal.output;
    EXPECT_NE(terminal.output.find("file3.bin"), std::string::npos) << terminal.output;
    EXPECT_NE(terminal.output.find("\r\x1b[K"), std::string::npos) << "the line is redrawn in place";
    EXPECT_EQ(terminal.output.find("extracted file"), std::string::npos) << "no per-entry lines on a terminal";
    EXPECT_NE(terminal.output.find("Extracted 4 files, 1200000 bytes."), std::string::npos) << terminal.output;
}

// Ctrl-C while a large entry is written: the plug-in stops at its next
// PollAbort, removes the partial file, and acehost ends with status 130.
TEST_F(HostTerminal, CtrlCRemovesThePartialFile) {
    constexpr size_t kSize = 96u << 20;
    Archive archive;
    archive.entries.push_back(acewrite::StoredFile("big.bin", Bytes(kSize, 'b')));
    const std::string path = WriteArchiveFile(dir, "big.ace", archive);
    fs::create_directories(out);
    Terminal terminal({"extract", path}, out.string());
    // The bar names the entry once its file is open; stop acehost there, so
    // that Ctrl-C surely arrives in the middle of the entry.
    ASSERT_TRUE(terminal.Expect("big.bin")) << terminal.output;
    kill(terminal.Pid(), SIGSTOP);
    ASSERT_TRUE(fs::exists(out / "big.bin"));
    EXPECT_LT(fs::file_size(out / "big.bin"), kSize) << "acehost had finished the entry before it was stopped";
    terminal.Type("\x03");
    kill(terminal.Pid(), SIGCONT);
    EXPECT_EQ(terminal.Wait(), 130) << terminal.output;
    EXPECT_FALSE(fs::exists(out / "big.bin"));
    EXPECT_NE(terminal.output.find("acehost: error: interrupted"), std::string::npos) << terminal.output;
}

// For a path the plug-in cannot take, acehost makes a private directory of
// links; it goes with acehost however acehost ends: after Ctrl-C, or
// killed by a signal in the middle of an entry.
TEST_F(HostTerminal, NothingOfThePrivateNamesOutlivesAcehost) {
    Archive archive;
    archive.entries.push_back(acewrite::StoredFile("big.bin", Bytes(64u << 20, 'b')));
    fs::path place = fs::path(dir.Path()) / "Загрузки";
    fs::create_directories(place);
    fs::rename(WriteArchiveFile(dir, "big.ace", archive), place / "архив.ace");
    fs::path base = fs::path(dir.File("tmp"));
    fs::create_directories(base);
    setenv("TMPDIR", base.c_str(), 1);
    fs::create_directories(out);
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        Terminal terminal({"extract", (place / "архив.ace").string(), "--overwrite", "all"}, out.string());
        ASSERT_TRUE(terminal.Expect("big.bin")) << terminal.output;
        kill(terminal.Pid(), SIGSTOP);
        EXPECT_FALSE(fs::is_empty(base)) << "the private directory is there while acehost runs";
        if (signal == SIGINT) terminal.Type("\x03");
        else kill(terminal.Pid(), SIGTERM);
        kill(terminal.Pid(), SIGCONT);
        terminal.Wait();
        EXPECT_TRUE(fs::is_empty(base)) << terminal.output;
    }
    unsetenv("TMPDIR");
}

} // namespace

#endif

// The headless user layer: window classes and windows, the one message queue with its quit rule, the
// close that SKERROW_CLOSE_AFTER_FRAMES and the signals post, activation and focus messages, message boxes;
// and the shell and file services around them (per-user folders, folder searches, the program's path).

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/windows/FileIO.h"
#include "platform/windows/Shell.h"
#include "platform/windows/WinUser.h"
#include "support/TempDir.h"

namespace {

// Holds one dispatched call's window, message and wParam; lParam is not kept.
struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
};
// Lives at file scope because RecordingProc is a plain function. Each fixture's SetUp clears it,
// so a test sees only its own messages.
std::vector<Received> gReceived;

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The message is recorded before it is handed to DefWindowProcA, so the default handling still
    // runs after recording.
    gReceived.push_back({window, message, wParam});
    return DefWindowProcA(window, message, wParam, lParam);
}

class WinUserTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHeadlessWindows();
        // Message boxes are kept out of the output but still recorded, which lets a test read them
        // back.
        HeadlessWindows().printMessageBoxes = false;
        gReceived.clear();
        // Clearing the variable stops a leftover close count from slipping a WM_CLOSE in among the
        // polls.
        unsetenv("SKERROW_CLOSE_AFTER_FRAMES");
    }
    void TearDown() override {
        ResetHeadlessWindows();
        unsetenv("SKERROW_CLOSE_AFTER_FRAMES");
    }

    static WNDCLASSEXA Class(const char* name) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = name;
        return wc;
    }

    // The class is registered on every call. A repeated name returns 0 and is ignored, so repeated
    // calls with the same name reuse one class.
    HWND MakeWindow(const char* className = "test") {
        WNDCLASSEXA wc = Class(className);
        RegisterClassExA(&wc);
        return CreateWindowExA(0, className, "title", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    }

    // Polls once; the message taken, or WM_NULL when the queue was empty.
    static UINT Poll() {
        MSG msg{};
        // WM_NULL marks an empty queue. No test here posts WM_NULL, so it cannot be confused with
        // a taken message.
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return WM_NULL;
        DispatchMessageA(&msg);
        return msg.message;
    }
};

TEST_F(WinUserTest, ClassesRegisterOnceAndOutliveNoWindowOfTheirs) {
    WNDCLASSEXA wc = Class("game");
    ASSERT_NE(RegisterClassExA(&wc), 0);
    EXPECT_EQ(RegisterClassExA(&wc), 0);  // the same name twice
    HWND window = CreateWindowExA(0, "game", "Game", WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // A class that was never registered yields no window.
    EXPECT_EQ(CreateWindowExA(0, "other", "x", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_FALSE(UnregisterClassA("game", nullptr));  // a window of it still lives
    HeadlessWindowInfo info;
    ASSERT_TRUE(HeadlessWindowInfoOf(window, &info));
    EXPECT_TRUE(info.visible);
    EXPECT_EQ(info.title, "Game");
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(UnregisterClassA("game", nullptr));
    // Creating and destroying the window reaches the procedure with exactly two messages,
    // WM_CREATE and WM_DESTROY.
    ASSERT_EQ(gReceived.size(), 2u);
    EXPECT_EQ(gReceived[0].message, WM_CREATE);
    EXPECT_EQ(gReceived[1].message, WM_DESTROY);
}

TEST_F(WinUserTest, InjectedFailuresAreUsedUpInOrder) {
    // Each counter fails that many of the next calls and then lets calls through. The failed
    // registration leaves the name free, so the second call with the same class succeeds.
    HeadlessWindows().registerClassFailures = 1;
    HeadlessWindows().createWindowFailures = 1;
    WNDCLASSEXA wc = Class("game");
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_NE(RegisterClassExA(&wc), 0);
    EXPECT_EQ(CreateWindowExA(0, "game", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_NE(CreateWindowExA(0, "game", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WinUserTest, QuitComesAfterEverythingPostedBeforeAndOnlyOnce) {
    HWND window = MakeWindow();
    gReceived.clear();
    ASSERT_TRUE(PostMessageA(window, WM_USER + 1, 7, 0));
    // The quit is posted between two messages, yet both messages come out first: the quit waits
    // until the queue holds nothing else.
    PostQuitMessage(3);
    ASSERT_TRUE(PostMessageA(window, WM_USER + 2, 8, 0));
    EXPECT_EQ(Poll(), WM_USER + 1);
    EXPECT_EQ(Poll(), WM_USER + 2);
    MSG msg{};
    // GetMessageA returns false on WM_QUIT and carries the exit code in wParam.
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(Poll(), WM_NULL);
    // The quit reaches no window procedure; only the two posted messages were recorded after the
    // WM_CREATE was cleared away.
    ASSERT_EQ(gReceived.size(), 2u);
    EXPECT_EQ(gReceived[0].wParam, 7u);
    int code = 0;
    // The posted quit and its code can still be read after the message has been taken.
    EXPECT_TRUE(HeadlessQuitPosted(&code));
    EXPECT_EQ(code, 3);
}

TEST_F(WinUserTest, MessagesOfADestroyedWindowAreDroppedAndNoneCanBePostedToIt) {
    HWND window = MakeWindow();
    PostMessageA(window, WM_USER, 0, 0);
    DestroyWindow(window);
    // The message posted before the destroy is dropped with its window.
    EXPECT_EQ(Poll(), WM_NULL);
    // Posting to a destroyed handle fails.
    EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0));
}

TEST_F(WinUserTest, TheCloseCountPostsOneCloseAfterThatManyEmptyPolls) {
    setenv("SKERROW_CLOSE_AFTER_FRAMES", "3", 1);
    HWND window = MakeWindow();
    PostMessageA(window, WM_USER, 0, 0);
    EXPECT_EQ(Poll(), WM_USER);  // a poll that finds a message does not count
    EXPECT_EQ(Poll(), WM_NULL);
    EXPECT_EQ(Poll(), WM_NULL);
    EXPECT_EQ(Poll(), WM_NULL);  // the third empty poll posts the close
    EXPECT_EQ(Poll(), WM_CLOSE);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Poll(), WM_NULL);  // once only
}

TEST_F(WinUserTest, WithoutAUsableCloseCountNothingIsPosted) {
    // An empty value, a non-number, a negative number and a number with trailing characters each
    // turn the close count off. The state is reset for every value, so each one starts fresh.
    for (const char* value : {"", "abc", "-1", "3x"}) {
        SCOPED_TRACE(value);
        ResetHeadlessWindows();
        setenv("SKERROW_CLOSE_AFTER_FRAMES", value, 1);
        MakeWindow();
        for (int i = 0; i < 10; ++i) EXPECT_EQ(Poll(), WM_NULL);
    }
}

TEST_F(WinUserTest, ATerminationSignalBecomesACloseOfTheWindow) {
    HWND window = MakeWindow();
    gReceived.clear();
    // The signal is turned into a WM_CLOSE for the window, which arrives on the next poll.
    std::raise(SIGTERM);
    EXPECT_EQ(Poll(), WM_CLOSE);
    ASSERT_FALSE(gReceived.empty());
    EXPECT_EQ(gReceived[0].window, window);
    EXPECT_EQ(gReceived[0].message, WM_CLOSE);
}

TEST_F(WinUserTest, ASecondSignalEndsTheProcessAsTheSignalDoes) {
    // The main thread never polls again (a script that does not return): the first signal waits for a
    // poll, the second ends the process.
    for (int signal : {SIGINT, SIGTERM}) {
        // Output is flushed before the fork so that anything buffered is not written twice, once
        // by the parent and once by the child.
        std::fflush(nullptr);
        const pid_t child = fork();
        // The child makes a window and raises the same signal twice without polling. _exit(0) is
        // reached only if the second signal failed to end the process, and WIFSIGNALED then fails.
        if (child == 0) {
            MakeWindow();
            std::raise(signal);
            std::raise(signal);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The child must have died of the very signal it raised, not exited normally.
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), signal);
        }
    }
    // Here the first signal closes the window as before.
    MakeWindow();
    // The parent never took a signal in the loop, so here the first signal again becomes a close.
    std::raise(SIGINT);
    EXPECT_EQ(Poll(), WM_CLOSE);
}

TEST_F(WinUserTest, ActivationAndFocusSendTheirMessagesOnlyOnChange) {
    HWND first = MakeWindow("a");
    HWND second = MakeWindow("b");
    gReceived.clear();
    SetForegroundWindow(first);
    // The second SetForegroundWindow(first) sends nothing. first gets a single WM_SETFOCUS in all,
    // and moving focus to second sends WM_KILLFOCUS to first before WM_SETFOCUS to second.
    SetForegroundWindow(first);
    SetFocus(first);
    SetFocus(second);
    std::vector<std::pair<HWND, UINT>> got;
    for (const Received& r : gReceived) got.emplace_back(r.window, r.message);
    const std::vector<std::pair<HWND, UINT>> expected{{first, WM_ACTIVATEAPP},
                                                      {first, WM_ACTIVATE},
                                                      {first, WM_SETFOCUS},
                                                      {first, WM_KILLFOCUS},
                                                      {second, WM_SETFOCUS}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(GetFocus(), second);
}

TEST_F(WinUserTest, WindowFramesGrowTheClientRectangle) {
    RECT popup{100, 100, 740, 580};
    // A popup has no frame, so the 640 by 480 client rectangle keeps its size.
    ASSERT_TRUE(AdjustWindowRectEx(&popup, WS_POPUP, FALSE, 0));
    EXPECT_EQ(popup.right - popup.left, 640);
    EXPECT_EQ(popup.bottom - popup.top, 480);
    RECT framed{100, 100, 740, 580};
    // A framed window with an edge grows the rectangle in both directions.
    ASSERT_TRUE(AdjustWindowRectEx(&framed, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_WINDOWEDGE));
    EXPECT_GT(framed.right - framed.left, 640);
    EXPECT_GT(framed.bottom - framed.top, 480);
    RECT work{};
    HeadlessWindows().workArea = {0, 0, 1000, 700};
    // The work area is whatever the headless state holds, and the test set it just before.
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.right, 1000);
    EXPECT_EQ(work.bottom, 700);
}

TEST_F(WinUserTest, MessageBoxesAreRecordedWithCaptionTextAndType) {
    // With no one to answer, MessageBoxA returns IDOK and records the box.
    EXPECT_EQ(MessageBoxA(nullptr, "Could not create window", "ERROR", MB_ICONWARNING), IDOK);
    auto boxes = HeadlessMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Could not create window");
    EXPECT_EQ(boxes[0].caption, "ERROR");
    EXPECT_EQ(boxes[0].type, MB_ICONWARNING);
}

TEST_F(WinUserTest, TheCursorShowsWhileItsCountIsNotNegative) {
    // ShowCursor returns the new count, starting from 0: it goes to -1, then -2, then back to -1
    // on a show.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(HeadlessCursorCount(), -1);
}

// ---- shell and files ----

std::string Narrow(const WCHAR* wide) {
    // Keeps only the low byte of each UTF-16 unit, which reproduces the text only when it is
    // ASCII.
    std::string out;
    for (; *wide != u'\0'; ++wide) out += static_cast<char>(*wide);
    return out;
}

class ShellTest : public ::testing::Test {
protected:
    // XDG_DATA_HOME is saved and then pointed at the temporary directory's data folder. TearDown
    // restores or unsets it and turns the injected folder failures off.
    void SetUp() override {
        const char* old = std::getenv("XDG_DATA_HOME");
        saved_ = old ? old : "";
        // This flag tells an unset variable apart from one set to an empty string.
        hadValue_ = old != nullptr;
        setenv("XDG_DATA_HOME", (dir.Str() + "/data").c_str(), 1);
    }
    void TearDown() override {
        HeadlessFailUserFolders(0);
        if (hadValue_)
            setenv("XDG_DATA_HOME", saved_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    // The directory is built before SetUp runs and removed after TearDown, so dir.Str() can be
    // used in both.
    skerrow::test::TempDir dir;

private:
    std::string saved_;
    bool hadValue_ = false;
};

TEST_F(ShellTest, ApplicationDataIsTheXdgDataFolderCreatedOnRequest) {
    WCHAR path[MAX_PATH] = {};
    // CSIDL_FLAG_CREATE makes the call create the data folder, which is then checked to exist.
    ASSERT_TRUE(
        SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path)));
    EXPECT_EQ(Narrow(path), dir.Str() + "/data");
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "data"));

    // The path mixes '/' with backslashes and ends in a separator; the call still creates the
    // Skerrow folder.
    const std::u16string user = std::filesystem::path(dir.Str() + "/data").u16string() + u"\\Skerrow\\";
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, user.c_str(), nullptr), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "data" / "Skerrow"));
    // A second call on a folder that exists returns ERROR_ALREADY_EXISTS rather than 0.
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, user.c_str(), nullptr), ERROR_ALREADY_EXISTS);
}

TEST_F(ShellTest, FoldersCanBeMadeToFail) {
    // With both bits set, the two per-user folders fail while the common one still succeeds.
    HeadlessFailUserFolders(1 | 2);
    // The buffer starts with 'x', so the check that a failure leaves an empty string shows a real
    // write.
    WCHAR path[MAX_PATH] = {u'x'};
    EXPECT_TRUE(FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, path)));
    EXPECT_EQ(path[0], u'\0');
    EXPECT_TRUE(FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, path)));
    EXPECT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, path)));
}

std::vector<std::string> Search(const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data{};
    HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return names;
    // Names come in the order the search returns them, and folders get a trailing '/'. A pattern
    // with no match returns an empty list, and FindClose runs only on a handle that opened.
    do {
        names.push_back(std::string(data.cFileName) +
                        ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? "/" : ""));
    } while (FindNextFileA(search, &data));
    FindClose(search);
    return names;
}

TEST_F(ShellTest, FolderSearchesMatchNamesWithoutRegardToCase) {
    dir.Write("scripts/game.sc", "x");
    dir.Write("scripts/App.SC", "x");
    dir.Write("scripts/readme", "x");
    dir.Write("scripts/.hidden/a.sc", "x");
    dir.Write("scripts/sub/b.sc", "x");
    struct Case {
        std::string pattern;
        std::vector<std::string> names;
    };
    // The vectors must match exactly, in byte order of the names. "*.*" also takes ".", "..",
    // hidden entries and "readme", which has no dot. "*.sc" matches "App.SC" whatever the case.
    // Either separator works. Nothing inside subfolders is listed, and a missing folder yields no
    // names.
    const std::vector<Case> cases{
        {"\\scripts\\*.*", {"./", "../", ".hidden/", "App.SC", "game.sc", "readme", "sub/"}},
        {"/scripts/*.sc", {"App.SC", "game.sc"}},
        {"\\scripts\\g?me.*", {"game.sc"}},
        {"\\scripts\\*.txt", {}},
        {"\\missing\\*.*", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Search(dir.Str() + c.pattern), c.names);
    }
}

TEST_F(ShellTest, WriteTimesFollowTheFile) {
    auto path = dir.Write("a.txt", "abc");
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExA(path.string().c_str(), GetFileExInfoStandard, &data));
    // The three bytes written give a size of 3.
    EXPECT_EQ(data.nFileSizeLow, 3u);
    const auto ticks =
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    // Later than 2020-01-01 in ticks of 100 ns since 1601.
    EXPECT_GT(ticks, 132223104000000000ull);
    // A path that is not there fails.
    EXPECT_FALSE(GetFileAttributesExA((dir.Str() + "/none").c_str(), GetFileExInfoStandard, &data));
}

TEST(Win32Process, TheProgramPathAndTheUserNameFitOrFailWithTheSizeNeeded) {
    char path[1000] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    ASSERT_GT(length, 0u);
    EXPECT_NE(std::string(path).find("platform_tests"), std::string::npos);
    char small[4] = {};
    // With a 4-byte buffer the call returns the buffer size and keeps 3 characters plus the
    // terminator.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 4u);
    EXPECT_EQ(std::string(small).size(), 3u);

    // A test names another program file; an empty name gives the real one back.
    const std::string named = "/tmp/run.7/program_tests";
    SetProgramFileForTests(named);
    // The call returns the length of the named path.
    EXPECT_EQ(GetModuleFileNameA(nullptr, path, sizeof path), named.size());
    EXPECT_EQ(path, named);
    SetProgramFileForTests("");
    // An empty name brings back the real path, with the same length as before.
    EXPECT_EQ(GetModuleFileNameA(nullptr, path, sizeof path), length);
    EXPECT_NE(std::string(path).find("platform_tests"), std::string::npos);

    setenv("LOGNAME", "captain", 1);
    char name[256] = {};
    DWORD size = sizeof name;
    // The user name here is taken from LOGNAME. size comes back as 8, the 7 letters of "captain"
    // plus the terminator.
    ASSERT_TRUE(GetUserNameA(name, &size));
    EXPECT_STREQ(name, "captain");
    EXPECT_EQ(size, 8u);
    char tiny[3] = {};
    size = sizeof tiny;
    // A 3-byte buffer is too small. The call fails and reports in size the 8 bytes it needs.
    EXPECT_FALSE(GetUserNameA(tiny, &size));
    EXPECT_EQ(size, 8u);
}

}  // namespace

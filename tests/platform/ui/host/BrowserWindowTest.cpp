#include "platform/ui/host/BrowserWindow.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <ctime>

#include <chrono>

#include "platform/base/Paths.h"
#include "platform/base/Spawn.h"
#include "tests/platform/ui/host/HostTestSupport.h"
#include "tests/support/TestSupport.h"

namespace jv::ui::host {
namespace {

using jv::test::ReadFile;
using jv::test::ScopedEnv;
using jv::test::TempDir;
using jv::test::WriteFile;

const std::string kUrl = "http://127.0.0.1:4567/jv/open?t=0123456789abcdef";

// A stand-in for a browser program: writes its arguments, one a line, to `record`.
void FakeBrowser(const std::string& path, const std::string& record) {
    WriteFile(path, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + record + "'\n");
    chmod(path.c_str(), 0755);
}

TEST(BrowserWindow, StartsChromiumWithAPrivateProfileAndNoTicketOnItsCommandLine) {
    TempDir bin;
    TempDir temp;
    FakeBrowser(bin.File("chromium"), bin.File("args"));
    ScopedEnv path("PATH", bin.path());
    ScopedEnv tmp("TMPDIR", temp.path());

    std::string folder;
    bool closed = false;
    {
        BrowserWindow window;
        std::string error;
        ASSERT_EQ(window.Open(
                      kUrl, [&] { closed = true; }, &error),
                  BrowserWindow::Kind::Chromium)
            << error;
        folder = window.folder();
        EXPECT_EQ(folder.rfind(temp.path() + "/jorvane-", 0), 0u);
        struct stat info {};
        ASSERT_EQ(stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        ASSERT_EQ(stat((folder + "/open.html").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);

        ASSERT_TRUE(test::RunUntil([&] { return closed; }));
        const std::string args = ReadFile(bin.File("args"));
        EXPECT_NE(args.find("--app=file://" + folder + "/open.html\n"), std::string::npos) << args;
        EXPECT_NE(args.find("--user-data-dir=" + folder + "/profile\n"), std::string::npos) << args;
        EXPECT_NE(args.find("--disable-background-networking\n"), std::string::npos);
        EXPECT_EQ(args.find("0123456789abcdef"), std::string::npos) << args;
        EXPECT_NE(ReadFile(folder + "/open.html").find(kUrl), std::string::npos);

        window.ForgetLaunchPage();
        EXPECT_FALSE(paths::FileExists(folder + "/open.html"));
    }
    EXPECT_FALSE(paths::FileExists(folder));
}

// A browser that, asked to end, takes a moment to write its profile as Chromium does.
void SlowToEndBrowser(const std::string& path, const std::string& started) {
    WriteFile(path,
              "#!/bin/sh\n"
              "for a in \"$@\"; do case \"$a\" in --user-data-dir=*) profile=\"${a#--user-data-dir=}\";; esac; done\n"
              "trap 'sleep 0.3; mkdir -p \"$profile\"; echo x > \"$profile/Local State\"; exit 0' TERM\n"
              "echo started > '" +
                  started +
                  "'\n"
                  "while :; do sleep 0.05; done\n");
    chmod(path.c_str(), 0755);
}

// A browser whose helper (as Chromium's crash handler) goes on a moment after the browser itself
// ended, and writes into the profile.
void BrowserWithALateHelper(const std::string& path, const std::string& started) {
    WriteFile(path,
              "#!/bin/sh\n"
              "for a in \"$@\"; do case \"$a\" in --user-data-dir=*) profile=\"${a#--user-data-dir=}\";; esac; done\n"
              "(sleep 0.4; mkdir -p \"$profile\"; echo x > \"$profile/late\") &\n"
              "trap 'exit 0' TERM\n"
              "echo started > '" +
                  started +
                  "'\n"
                  "while :; do sleep 0.05; done\n");
    chmod(path.c_str(), 0755);
}

TEST(BrowserWindow, ThePrivateFolderIsRemovedOnlyOnceTheBrowserHasEnded) {
    for (const auto browser : {&SlowToEndBrowser, &BrowserWithALateHelper}) {
        TempDir bin;
        TempDir temp;
        browser(bin.File("chromium"), bin.File("started"));
        ScopedEnv path("PATH", bin.path() + ":/usr/bin:/bin");
        ScopedEnv tmp("TMPDIR", temp.path());

        std::string folder;
        {
            BrowserWindow window;
            ASSERT_EQ(window.Open(kUrl, [] {}), BrowserWindow::Kind::Chromium);
            folder = window.folder();
            ASSERT_TRUE(test::RunUntil([&] { return paths::FileExists(bin.File("started")); }));
        }
        EXPECT_FALSE(paths::FileExists(folder));
        // Nothing the browser or its helpers wrote as they ended comes back after the folder was removed.
        const auto start = std::chrono::steady_clock::now();
        test::RunUntil([&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(700); }, 2);
        EXPECT_FALSE(paths::FileExists(folder));
    }
}

// What earlier runs left in the temporary folder goes at the next start; nothing that a running
// copy (of either program) or a browser still uses, and nothing else of the same name.
TEST(BrowserWindow, FoldersLeftBehindGoAtTheNextStartButNoneInUse) {
    TempDir bin;
    TempDir temp;
    FakeBrowser(bin.File("chromium"), bin.File("args"));
    WriteFile(bin.File("waiting"), "#!/bin/sh\nexec sleep 30\n");
    chmod(bin.File("waiting").c_str(), 0755);
    ScopedEnv path("PATH", bin.path() + ":/usr/bin:/bin");
    ScopedEnv tmp("TMPDIR", temp.path());

    const auto folder = [&](const std::string& name) { return temp.File(name); };
    const auto make = [&](const std::string& name, bool lock, bool profile) {
        ASSERT_EQ(mkdir(folder(name).c_str(), 0700), 0);
        if (lock) WriteFile(folder(name) + "/lock", "");
        if (profile) {
            ASSERT_EQ(mkdir((folder(name) + "/profile").c_str(), 0700), 0);
        }
    };
    make("jorvane-Killed", true, true);
    make("jorvane-Unlock", true, false);
    make("jorvane-Browsr", true, true);
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    ASSERT_EQ(symlink((std::string(host) + "-" + std::to_string(getpid())).c_str(),
                      (folder("jorvane-Browsr") + "/profile/SingletonLock").c_str()),
              0);
    make("jorvane-Oldver", false, true);
    const timeval longAgo[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
    ASSERT_EQ(utimes(folder("jorvane-Oldver").c_str(), longAgo), 0);
    make("jorvane-NewOne", false, true);
    make("jorvane-100000", false, false);
    WriteFile(folder("jorvane-a-file"), "mine");

    // A copy that runs: its folder is held for as long as it runs.
    std::string running;
    {
        ScopedEnv browser(BrowserWindow::kBrowserVariable, bin.File("waiting"));
        BrowserWindow first;
        ASSERT_EQ(first.Open(kUrl, [] {}), BrowserWindow::Kind::Chromium);
        running = first.folder();
        BrowserWindow second;
        ASSERT_EQ(second.Open(kUrl, [] {}), BrowserWindow::Kind::Chromium);
        EXPECT_TRUE(paths::FileExists(running));
        EXPECT_FALSE(paths::FileExists(folder("jorvane-Killed")));
        EXPECT_FALSE(paths::FileExists(folder("jorvane-Unlock")));
        EXPECT_FALSE(paths::FileExists(folder("jorvane-Oldver")));
        // A browser still running (its program was killed), a folder being made by an earlier
        // version, the single-instance folder, a file: all stay.
        EXPECT_TRUE(paths::FileExists(folder("jorvane-Browsr")));
        EXPECT_TRUE(paths::FileExists(folder("jorvane-NewOne")));
        EXPECT_TRUE(paths::FileExists(folder("jorvane-100000")));
        EXPECT_EQ(ReadFile(folder("jorvane-a-file")), "mine");
    }
    EXPECT_FALSE(paths::FileExists(running));
}

TEST(BrowserWindow, FallsBackToTheDefaultBrowser) {
    TempDir bin;
    TempDir temp;
    FakeBrowser(bin.File("xdg-open"), bin.File("args"));
    ScopedEnv path("PATH", bin.path());
    ScopedEnv tmp("TMPDIR", temp.path());

    BrowserWindow window;
    ASSERT_EQ(window.Open(kUrl, [] {}), BrowserWindow::Kind::DefaultBrowser);
    ASSERT_TRUE(
        test::RunUntil([&] { return paths::FileExists(bin.File("args")) && !ReadFile(bin.File("args")).empty(); }));
    EXPECT_EQ(ReadFile(bin.File("args")), "file://" + window.folder() + "/open.html\n");
}

TEST(BrowserWindow, TheProfileStartsWithTheClipboardGrantedToTheProgramsOriginAndNoCompletions) {
    TempDir bin;
    TempDir temp;
    FakeBrowser(bin.File("chromium"), bin.File("args"));
    ScopedEnv path("PATH", bin.path());
    ScopedEnv tmp("TMPDIR", temp.path());

    BrowserWindow window;
    ASSERT_EQ(window.Open(kUrl, [] {}), BrowserWindow::Kind::Chromium);
    const std::string prefsFile = window.folder() + "/profile/Default/Preferences";
    struct stat info {};
    ASSERT_EQ(stat(prefsFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Only this start's own address, the ticket left out.
    const std::string prefs = ReadFile(prefsFile);
    EXPECT_NE(prefs.find("\"clipboard\":{\"http://127.0.0.1:4567,*\":{\"setting\":1}}"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find("\"profile_enabled\":false"), std::string::npos) << prefs;
    EXPECT_EQ(prefs.find("0123456789abcdef"), std::string::npos) << prefs;
}

// A window placed where it was closed, on a screen smaller or placed otherwise than that one.
TEST(BrowserWindow, AWindowIsFittedInsideTheScreenItOpensOn) {
    constexpr int kMax = 2147483647;
    constexpr int kMin = -2147483647 - 1;
    struct Case {
        const char* what;
        WindowGeometry window;
        ScreenArea screen;
        WindowGeometry fitted;
    };
    const Case cases[] = {
        {"inside", {false, 100, 50, 800, 600}, {0, 0, 1050, 880}, {false, 100, 50, 800, 600}},
        {"larger than the screen", {false, 10, 10, 1060, 890}, {0, 0, 1050, 880}, {false, 0, 0, 1050, 880}},
        {"past the right and bottom edges",
         {false, 900, 700, 400, 300},
         {0, 0, 1050, 880},
         {false, 650, 580, 400, 300}},
        {"left of and above the screen", {false, -300, -20, 400, 300}, {0, 0, 1050, 880}, {false, 0, 0, 400, 300}},
        {"a screen beside another", {false, 0, 0, 800, 600}, {1920, 24, 1280, 1000}, {false, 1920, 24, 800, 600}},
        {"absurd numbers", {false, kMax, kMin, kMax, kMax}, {0, 0, 1050, 880}, {false, 0, 0, 1050, 880}},
        {"absurd numbers, a screen far off",
         {false, kMin, kMax, kMax, 10},
         {-5000, -3000, 1000, 800},
         {false, -5000, -2210, 1000, 10}},
        {"maximised", {true, 10, 10, 1060, 890}, {0, 0, 1050, 880}, {true, 10, 10, 1060, 890}},
        {"no screen known", {false, 10, 10, 1060, 890}, {0, 0, 0, 0}, {false, 10, 10, 1060, 890}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WindowGeometry fitted = FitInside(c.window, c.screen);
        EXPECT_EQ(fitted.maximized, c.fitted.maximized);
        EXPECT_EQ(fitted.left, c.fitted.left);
        EXPECT_EQ(fitted.top, c.fitted.top);
        EXPECT_EQ(fitted.width, c.fitted.width);
        EXPECT_EQ(fitted.height, c.fitted.height);
    }
}

TEST(BrowserWindow, ThePlacementTheBrowserKeptSaysWhetherItWasMaximisedAndWhere) {
    // As Chromium keeps an app window's placement: under the name of its address, split at dots.
    const auto app = [](const std::string& fields) {
        return R"({"browser":{"app_window_placement":{"_/tmp/jorvane-x/open":{"html":{)" + fields + "}}}}}";
    };
    const std::string sides = R"("left":120,"top":90,"right":1020,"bottom":690)";
    struct Case {
        const char* what;
        std::string preferences;
        std::optional<WindowGeometry> placement;
    };
    const Case cases[] = {
        {"maximised", app(R"("maximized":true,)" + sides + R"(,"work_area_right":1280)"),
         WindowGeometry{true, 120, 90, 900, 600}},
        {"at a place", app(R"("maximized":false,)" + sides), WindowGeometry{false, 120, 90, 900, 600}},
        {"a browser window's",
         R"({"browser":{"window_placement":{"maximized":true,"left":0,"top":0,"right":800,"bottom":600}}})",
         WindowGeometry{true, 0, 0, 800, 600}},
        {"none kept", R"({"browser":{"enabled_labs_experiments":[]},"autofill":{"enabled":false}})", std::nullopt},
        {"not the browser's", R"({"maximized":true,"left":0,"top":0,"right":800,"bottom":600})", std::nullopt},
        {"maximised in words", app(R"("maximized":"yes",)" + sides), std::nullopt},
        {"a side missing", app(R"("maximized":true,"left":1,"top":2,"right":3)"), std::nullopt},
        {"upside down", app(R"("maximized":false,"left":500,"top":90,"right":100,"bottom":690)"), std::nullopt},
        {"absurd numbers", app(R"("maximized":false,"left":-9000000000,"top":0,"right":9000000000,"bottom":600)"),
         std::nullopt},
        {"not JSON", "{\"browser\":", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto placement = BrowserWindow::PlacementIn(c.preferences);
        ASSERT_EQ(placement.has_value(), c.placement.has_value());
        if (!placement) continue;
        EXPECT_EQ(placement->maximized, c.placement->maximized);
        EXPECT_EQ(placement->left, c.placement->left);
        EXPECT_EQ(placement->top, c.placement->top);
        EXPECT_EQ(placement->width, c.placement->width);
        EXPECT_EQ(placement->height, c.placement->height);
    }
}

TEST(BrowserWindow, ThePlacementIsReadFromTheProfileTheBrowserLeftAsItEnded) {
    TempDir bin;
    TempDir temp;
    const std::string sleep = process::FindProgram("sleep");
    ScopedEnv path("PATH", bin.path());
    ScopedEnv tmp("TMPDIR", temp.path());
    // A browser that ends of itself (its window closed by the user), or one the program ends (its
    // window still open as the program ends), its window maximised or not, or one that wrote nothing.
    constexpr const char* kMaximised =
        R"({"browser":{"app_window_placement":{"x":{"maximized":true,"left":5,"top":6,"right":905,"bottom":606}}}})";
    constexpr const char* kAtAPlace =
        R"({"browser":{"app_window_placement":{"x":{"maximized":false,"left":5,"top":6,"right":905,"bottom":606}}}})";
    const struct {
        const char* what;
        bool endsItself;
        const char* writes;  // into the profile's preferences as it ends, "" for nothing
        std::optional<bool> maximized;
    } cases[] = {
        {"closed maximised", true, kMaximised, true},
        {"closed at a place", true, kAtAPlace, false},
        {"wrote nothing", true, "", std::nullopt},
        {"ended by the program, maximised", false, kMaximised, true},
        {"ended by the program, at a place", false, kAtAPlace, false},
        {"ended by the program, writing nothing", false, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string script =
            "#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in --user-data-dir=*) d=\"${a#*=}\";; esac; done\n";
        script += "save() { ";
        script += *c.writes != '\0' ? std::string("printf '%s' '") + c.writes + "' > \"$d/Default/Preferences\"" : ":";
        script += "; }\n";
        // One the program ends writes as it is asked to end, and says when it runs.
        script +=
            c.endsItself ? "save\n" : "trap 'save; exit 0' TERM\n: > \"$d/../running\"\n" + sleep + " 1000 & wait\n";
        WriteFile(bin.File("chromium"), script);
        chmod(bin.File("chromium").c_str(), 0755);
        BrowserWindow window;
        bool closed = false;
        ASSERT_EQ(window.Open(kUrl, [&] { closed = true; }), BrowserWindow::Kind::Chromium);
        if (c.endsItself)
            ASSERT_TRUE(test::RunUntil([&] { return closed; }));
        else
            ASSERT_TRUE(test::RunUntil([&] { return access((window.folder() + "/running").c_str(), F_OK) == 0; }));
        window.Close();
        const auto placement = window.ClosedPlacement();
        ASSERT_EQ(placement.has_value(), c.maximized.has_value());
        if (placement) {
            EXPECT_EQ(placement->maximized, *c.maximized);
            EXPECT_EQ(placement->width, 900);
        }
    }
}

TEST(BrowserWindow, OriginOfAnAddress) {
    const struct {
        const char* url;
        const char* origin;
    } cases[] = {
        {"http://127.0.0.1:4567/jv/open?t=1", "http://127.0.0.1:4567"},
        {"http://127.0.0.1:4567?t=1", "http://127.0.0.1:4567"},
        {"http://127.0.0.1:4567#top", "http://127.0.0.1:4567"},
        {"http://127.0.0.1:4567", "http://127.0.0.1:4567"},
        {"HTTPS://localhost/x", "https://localhost"},
        {"http://user:secret@127.0.0.1:1/", ""},
        {"file:///tmp/open.html", ""},
        {"javascript://x/", ""},
        {"http:///path", ""},
        {"127.0.0.1:4567/jv", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(BrowserWindow::OriginOf(c.url), c.origin) << c.url;
}

TEST(BrowserWindow, LaunchPageQuotesTheAddress) {
    const std::string page = BrowserWindow::LaunchPage("http://127.0.0.1:1/jv/open?t=a\"b<c&d");
    EXPECT_NE(page.find("url=http://127.0.0.1:1/jv/open?t=a&quot;b&lt;c&amp;d\""), std::string::npos) << page;
}

}  // namespace
}  // namespace jv::ui::host

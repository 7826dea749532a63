/*
 * Tests the soft-check machinery: CCheck<T> decides failure by the checked type, gathers a
 * streamed message only on failure and reports it through a CReportManager made for that type on
 * its first failure and linked into one process-wide list. Also covered are the compile-time site
 * text, the texts each report level writes, the per-level failure counts, the log print functions
 * and the global log's indentation. The manager list and the counts are shared by all tests, so
 * the counting tests use checked types of their own and reset what they count first.
 */
#include "core/Check.h"
#include "core/LogFile.h"
#include "core/ReportManager.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Each test that counts managers uses checked types of its own, so test order does not matter.
struct WidgetA {};
struct WidgetB {};
struct WidgetC {};
struct Racer {};

// Counts the nodes of the global manager list by following next from its head.
std::size_t ListLength() {
    std::size_t n = 0;
    for (const CReportManagerNode* node = GetReportManagerList(); node; node = node->next) ++n;
    return n;
}

bool Listed(const CReportManager* manager) {
    for (const CReportManagerNode* node = GetReportManagerList(); node; node = node->next)
        if (node->manager == manager) return true;
    return false;
}

TEST(SoftCheck, FailureTestDependsOnTheCheckedType) {
    int value = 0;
    struct Row {
        const char* what;
        bool fails;
        bool expected;
    };
    // bool fails on false, int and unsigned on zero (so -1 passes), pointers on null, and HRESULT
    // only on failure codes: S_OK, S_FALSE and the largest positive value pass, E_FAIL and
    // E_OUTOFMEMORY fail.
    const Row rows[] = {
        {"bool true", CCheck<bool>(1, true, "t").failure != nullptr, false},
        {"bool false", CCheck<bool>(1, false, "t").failure != nullptr, true},
        {"int 0", CCheck<int>(1, 0, "t").failure != nullptr, true},
        {"int -1", CCheck<int>(1, -1, "t").failure != nullptr, false},
        {"DWORD 7", CCheck<DWORD>(1, DWORD{7}, "t").failure != nullptr, false},
        {"unsigned 0", CCheck<unsigned>(1, 0u, "t").failure != nullptr, true},
        {"null pointer", CCheck<int*>(1, static_cast<int*>(nullptr), "t").failure != nullptr, true},
        {"pointer", CCheck<int*>(1, &value, "t").failure != nullptr, false},
        {"S_OK", CCheck<HRESULT>(1, S_OK, "t").failure != nullptr, false},
        {"S_FALSE", CCheck<HRESULT>(1, &S_FALSE, "t").failure != nullptr, false},
        {"positive success", CCheck<HRESULT>(1, MakeHResult(0x7fffffffu), "t").failure != nullptr, false},
        {"E_FAIL", CCheck<HRESULT>(1, &E_FAIL, "t").failure != nullptr, true},
        {"E_OUTOFMEMORY", CCheck<HRESULT>(1, &E_OUTOFMEMORY, "t").failure != nullptr, true},
    };
    for (const Row& row : rows) EXPECT_EQ(row.fails, row.expected) << row.what;
}

TEST(SoftCheck, PassedCheckFormatsNothingReportsNothingAndReturnsTheAddress) {
    CLogCapture capture;
    // Any non-null address serves; the pointee is never used.
    WidgetA* object = reinterpret_cast<WidgetA*>(&capture);
    auto check = CCheck<WidgetA*>(REPORT_CRITICAL, &object, "never");
    check << "part " << 5 << std::string(" more");
    // A passing check drops the streamed parts.
    EXPECT_TRUE(check.message.empty());
    // Verify gives back the address of the checked value.
    EXPECT_EQ(check.Verify(), &object);
    // No WidgetA* manager exists here and nothing was logged.
    EXPECT_EQ(CCheck<WidgetA*>::GetReportManager(), nullptr);
    EXPECT_TRUE(capture.Texts().empty());
}

TEST(SoftCheck, FailureTextNamesExpressionFileAndLine) {
    CLogCapture capture;
    const int* missing = nullptr;
    // The check sits on the next line, so its expected line number is this one plus one.
    const int line = __LINE__ + 1;
    bool ok = (SOFT_CHECK(REPORT_INFO, missing) << "no count").Ok();
    EXPECT_FALSE(ok);
    std::string expected =
        std::string("Expression 'missing' failed in '") + __FILE__ + "', line: " + std::to_string(line);
    // At REPORT_INFO a failure writes two texts: the message, then the locus built from
    // expression, file and line.
    ASSERT_EQ(capture.Texts().size(), 2u);
    EXPECT_EQ(capture.Texts()[0], "Report: no count\n");
    EXPECT_EQ(capture.Texts()[1], "Locus: " + expected + "\n");
}

TEST(SoftCheck, SiteTextIsOneConstantBuiltFromItsParts) {
    // The quoted expression, the file text and the line are the site's, whatever the source spells.
    struct Row {
        const char* text;
        const char* expected;
    };
    const Row rows[] = {
        {CHECK_SITE_TEXT("i<objs.size()", ".\\core\\lights", 95),
         "Expression 'i<objs.size()' failed in '.\\core\\lights', line: 95"},
        {CHECK_SITE_TEXT("decl", ".\\island"), "Expression 'decl' failed in '.\\island'"},
        {CHECK_SITE_TEXT("str==\"NULL\"", "materials\\Materials"),
         "Expression 'str==\"NULL\"' failed in 'materials\\Materials'"},
    };
    for (const Row& row : rows) EXPECT_STREQ(row.text, row.expected);
    // A string literal's size includes its terminator, so equal sizes show the site text is one
    // literal of exactly that length.
    static_assert(sizeof(CHECK_SITE_TEXT("x", "f", 7)) == sizeof("Expression 'x' failed in 'f', line: 7"),
                  "a site text is a literal");

    CLogCapture capture;
    const int count = 0;
    const int line = __LINE__ + 1;
    EXPECT_FALSE((SOFT_CHECK_SITE(REPORT_INFO, count > 0, "count>0", __FILE__, __LINE__) << "empty").Ok());
    // count is 0, so this fails too; with no line given, the text has no line part; text 2, this
    // check's report line, is not checked.
    EXPECT_FALSE(SOFT_CHECK_SITE(REPORT_INFO, count, "n", "File").Ok());
    ASSERT_EQ(capture.Texts().size(), 4u);
    EXPECT_EQ(capture.Texts()[0], "Report: empty\n");
    EXPECT_EQ(capture.Texts()[1], std::string("Locus: Expression 'count>0' failed in '") + __FILE__ +
                                      "', line: " + std::to_string(line) + "\n");
    EXPECT_EQ(capture.Texts()[3], "Locus: Expression 'n' failed in 'File'\n");
}

TEST(SoftCheck, ConstantZeroAlwaysFailsAndValueIsNeverChanged) {
    CLogCapture capture;
    // A literal 0 checked as an int fails, and the failure text quotes it as '0'.
    auto check = SOFT_CHECK(REPORT_INFO, 0);
    EXPECT_NE(check.failure, nullptr);
    EXPECT_NE(std::string(check.failure).find("Expression '0' failed in '"), std::string::npos);
    // Verify points at the held value, still 0.
    EXPECT_EQ(*check.Verify(), 0);
}

TEST(SoftCheck, MessagePartsChainAndFormatLikeAStream) {
    CLogCapture capture;
    std::string name = "ship.cfg";
    char array[] = "[arr]";
    auto check = CCheck<bool>(REPORT_INFO, false, "site");
    // Strings, a char array, signed and unsigned integers and a float are appended as a stream
    // would format them: -42, 7 and 1.5.
    check << "file " << name << " n=" << -42 << array << " u=" << 7u << " f=" << 1.5f;
    EXPECT_EQ(check.message, "file ship.cfg n=-42[arr] u=7 f=1.5");
}

TEST(ReportManager, ReportTextsByLevel) {
    struct Row {
        std::int32_t level;
        std::vector<std::string> texts;
    };
    // Level 0 writes four texts, ending in a "Critical error:" block; level 1 and the unnamed
    // levels 3 and -1 write three, the last with the call stack header; level 2 writes only the
    // message and the locus.
    const Row rows[] = {
        {0,
         {"Critical error: msg\n", "Locus: where\n", "where\n\nmsg\n\nCall stack:\n",
          "Critical error:\nwhere\n\nmsg\n\n"}},
        {1, {"Trivial error: msg\n", "Locus: where\n", "where\n\nmsg\n\nCall stack:\n"}},
        {2, {"Report: msg\n", "Locus: where\n"}},
        {3, {"unknown: msg\n", "Locus: where\n", "where\n\nmsg\n\nCall stack:\n"}},
        {-1, {"unknown: msg\n", "Locus: where\n", "where\n\nmsg\n\nCall stack:\n"}},
    };
    CReportManager manager;
    // The default manager's name.
    EXPECT_STREQ(manager.GetName(), "Default report manager");
    for (const Row& row : rows) {
        CLogCapture capture;
        manager.Report(row.level, "msg", "where");
        EXPECT_EQ(capture.Texts(), row.texts) << "level " << row.level;
    }
}

TEST(ReportManager, LevelNames) {
    EXPECT_STREQ(GetReportLevelName(0), "Critical error");
    EXPECT_STREQ(GetReportLevelName(1), "Trivial error");
    EXPECT_STREQ(GetReportLevelName(2), "Report");
    EXPECT_STREQ(GetReportLevelName(3), "unknown");
    // A level as large as 0xffffffff is also unknown.
    EXPECT_STREQ(GetReportLevelName(0xffffffffu), "unknown");
}

TEST(ReportManager, OneManagerPerFailedTypeMadeLazilyAndDeletedAtExit) {
    CLogCapture capture;
    // Starts from an empty list so the lengths below count only this test's managers.
    DeleteReportManagers();
    EXPECT_EQ(GetReportManagerList(), nullptr);

    WidgetA* a = nullptr;
    WidgetB* b = nullptr;
    WidgetC* c = nullptr;
    EXPECT_FALSE(SOFT_CHECK(REPORT_INFO, a).Ok());
    CReportManager* first = CCheck<WidgetA*>::GetReportManager();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ListLength(), 1u);
    EXPECT_EQ(GetReportManagerList()->manager, first);

    EXPECT_FALSE(SOFT_CHECK(REPORT_INFO, a).Ok());
    // A second failure of the same type reuses its manager.
    EXPECT_EQ(CCheck<WidgetA*>::GetReportManager(), first);
    EXPECT_EQ(ListLength(), 1u);

    EXPECT_FALSE(SOFT_CHECK(REPORT_INFO, b).Ok());
    EXPECT_FALSE(SOFT_CHECK(REPORT_INFO, c).Ok());
    EXPECT_EQ(ListLength(), 3u);
    // New managers are linked at the head.
    EXPECT_EQ(GetReportManagerList()->manager, CCheck<WidgetC*>::GetReportManager());  // newest first
    EXPECT_NE(CCheck<WidgetB*>::GetReportManager(), first);

    DeleteReportManagers();
    EXPECT_EQ(GetReportManagerList(), nullptr);
    EXPECT_EQ(CCheck<WidgetA*>::GetReportManager(), nullptr);

    // A failure after the managers were deleted makes a fresh one rather than using a freed one.
    EXPECT_FALSE(SOFT_CHECK(REPORT_INFO, b).Ok());
    EXPECT_TRUE(Listed(CCheck<WidgetB*>::GetReportManager()));
    EXPECT_EQ(ListLength(), 1u);
}

TEST(ReportManager, FirstFailuresOnManyThreadsMakeOneManager) {
    CLogCapture capture;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([] {
            Racer* nothing = nullptr;
            // Eight threads fail the same unused type fifty times each.
            for (int k = 0; k < 50; ++k) (void)SOFT_CHECK(REPORT_TRIVIAL, nothing).Ok();
        });
    for (std::thread& thread : threads) thread.join();
    CReportManager* manager = CCheck<Racer*>::GetReportManager();
    ASSERT_NE(manager, nullptr);
    std::size_t nodesOfRacer = 0;
    for (const CReportManagerNode* node = GetReportManagerList(); node; node = node->next)
        if (node->manager == manager) ++nodesOfRacer;
    EXPECT_EQ(nodesOfRacer, 1u);
    // Each REPORT_TRIVIAL failure writes three texts: 8*50*3 = 1200.
    EXPECT_EQ(capture.Texts().size(), 8u * 50u * 3u);
}

TEST(ReportManager, FailedChecksAreCountedByLevelOnEveryThreadAndLoggedAsOneLine) {
    CLogCapture capture;
    ResetReportCounts();
    WidgetA* none = nullptr;
    WidgetA* some = reinterpret_cast<WidgetA*>(&capture);
    // Passed checks count nothing; levels out of range count as other.
    for (const std::int32_t level :
         std::vector<std::int32_t>{REPORT_CRITICAL, REPORT_TRIVIAL, REPORT_TRIVIAL, REPORT_INFO, 7, -1}) {
        (void)SOFT_CHECK(level, none).Ok();
        (void)SOFT_CHECK(level, some).Ok();
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] {
            Racer* nothing = nullptr;
            for (int k = 0; k < 25; ++k) (void)SOFT_CHECK(REPORT_INFO, nothing).Ok();
        });
    for (std::thread& thread : threads) thread.join();
    // Critical 1 and trivial 2 come from the loop; info is 1 from the loop plus 4*25 = 100 from
    // the threads, 101; other is 2, from levels 7 and -1.
    EXPECT_EQ(GetReportCounts(), (TReportCounts{1, 2, 101, 2}));

    CLogCapture line;
    LogReportCounts();
    // LogReportCounts writes all four counts as one line.
    EXPECT_EQ(line.Texts(), std::vector<std::string>{"REPORTS critical=1 trivial=2 info=101 other=2\n"});
    ResetReportCounts();
    EXPECT_EQ(GetReportCounts(), TReportCounts{});
}

TEST(LogFile, PrintEntryPointsReturnOneAndReachOnlyAnInstalledSink) {
    // With no capture installed the text goes nowhere, yet the call still returns 1.
    EXPECT_EQ(LogPrintf("dropped %d\n", 1), 1);
    EXPECT_EQ(LogText("dropped"), 1);
    {
        CLogCapture capture;
        EXPECT_EQ(LogPrintf("%s=%d;", "a", 5), 1);
        EXPECT_EQ(DebugPrintf("%04i", 7), 1);
        EXPECT_EQ(LogText("plain %d text"), 1);
        // LogPrintf and DebugPrintf format their arguments; LogText writes its text as given, so
        // "%d" stays.
        EXPECT_EQ(capture.Joined(), "a=5;0007plain %d text");
    }
    CLogCapture later;
    EXPECT_EQ(LogText("x"), 1);
    // Once the first capture is gone, output reaches only the capture installed after it.
    EXPECT_EQ(later.Joined(), "x");
}

TEST(LogFile, GlobalLogAndIndentation) {
    // The global log is named log.txt and has no file open.
    EXPECT_EQ(gLogFile.fileName, "log.txt");
    EXPECT_EQ(gLogFile.file, nullptr);

    CLogFile* saved = engineLog;
    engineLog = nullptr;
    CLogFile::Indent(3);  // no log: nothing to change, nothing to crash

    engineLog = new CLogFile;
    UseGlobalEngineLog();  // deletes the heap log it replaces
    ASSERT_EQ(engineLog, &gLogFile);
    UseGlobalEngineLog();  // never deletes the global one
    ASSERT_EQ(engineLog, &gLogFile);

    gLogFile.indent = 0;
    CLogFile::Indent(4);
    EXPECT_EQ(gLogFile.indent, 4);
    CLogFile::Unindent(1);
    EXPECT_EQ(gLogFile.indent, 3);
    // Unindent stops at 0 rather than going negative.
    CLogFile::Unindent(10);
    EXPECT_EQ(gLogFile.indent, 0);
    CLogFile::Indent(INT32_MAX);
    CLogFile::Indent(INT32_MAX);
    // Indent stops at INT32_MAX rather than overflowing.
    EXPECT_EQ(gLogFile.indent, INT32_MAX);
    gLogFile.indent = 0;
    // Restores the engine log the test found.
    engineLog = saved;
}

}  // namespace

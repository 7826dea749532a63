/*
 * Checks how CExceptionBase and its subclasses build what() from title, message and detail, how
 * CConfigParseError formats its file name and line, that a rethrown and copied error keeps them,
 * and how errors deferred by RunDeferringErrors are logged and rethrown.
 */
#include "core/Exceptions.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/LogFile.h"

namespace {

TEST(Exceptions, WhatComposesTitleMessageAndDetail) {
    // An empty error is only the two newlines that come between message and detail.
    EXPECT_STREQ(CExceptionBase("").what(), "\n\n");
    // Title and message are joined with no separator.
    CExceptionBase titled("Head:", "body");
    EXPECT_STREQ(titled.what(), "Head:body\n\n");
    // The detail follows the two newlines.
    titled.detail = "more";
    EXPECT_STREQ(titled.what(), "Head:body\n\nmore");
    // Composing again gives the same text, not the parts appended twice.
    EXPECT_STREQ(titled.what(), "Head:body\n\nmore");
    titled.detail.clear();
    EXPECT_STREQ(titled.what(), "Head:body\n\n");

    // CRuntimeError supplies the title "Runtime Error:\n"; what() gives the same text through a
    // std::exception reference.
    CRuntimeError runtime("Nepodarilo sa naloadovat script game.sc");
    EXPECT_STREQ(runtime.what(), "Runtime Error:\nNepodarilo sa naloadovat script game.sc\n\n");
    const std::exception& base = runtime;
    EXPECT_STREQ(base.what(), "Runtime Error:\nNepodarilo sa naloadovat script game.sc\n\n");

    // The line number does not appear in what(); only FormatMessage adds it.
    CConfigParseError parse("Bad escape sequence", 3);
    EXPECT_STREQ(parse.what(), "Bad escape sequence\n\n");
}

TEST(Exceptions, ConfigParseErrorFormatMessage) {
    struct Row {
        std::int32_t line;
        const char* file;
        const char* expected;
    };
    const Row rows[] = {
        {-1, "", "Config parse error:\nmsg"},
        {0, "", "Config parse error:\n(line: 0) msg"},
        {7, "f", "Config parse error (f):\n(line: 7) msg"},
        {-5, "a.cfg", "Config parse error (a.cfg):\nmsg"},
    };
    for (const Row& row : rows) {
        CConfigParseError error("msg", row.line);
        error.fileName = row.file;
        EXPECT_EQ(error.FormatMessage(), row.expected);
    }
    // Without a line argument the line is -1.
    EXPECT_EQ(CConfigParseError("m").line, -1);
}

TEST(Exceptions, RethrownCopyKeepsFileNameAndLine) {
    try {
        try {
            // The handler below sets the file name and rethrows the same object with throw;.
            throw CConfigParseError("syntax error", 12);
        } catch (CConfigParseError& error) {
            error.fileName = "mission.cfg";
            throw;
        }
    } catch (const CConfigParseError& error) {
        CConfigParseError copy = error;
        EXPECT_EQ(copy.fileName, "mission.cfg");
        EXPECT_EQ(copy.line, 12);
        EXPECT_EQ(copy.FormatMessage(), "Config parse error (mission.cfg):\n(line: 12) syntax error");
        // What the exception box shows of it, reached through the standard base.
        const std::exception& base = error;
        // For a config error the report text is its FormatMessage text, even when reached as a
        // std::exception; for a runtime error it is what().
        EXPECT_EQ(ExceptionReportText(base), "Config parse error (mission.cfg):\n(line: 12) syntax error");
    }
    EXPECT_EQ(ExceptionReportText(CRuntimeError("gone")), "Runtime Error:\ngone\n\n");
}

// Errors deferred while a pass must finish: the first is the one thrown again, a later one goes to the log,
// and once thrown nothing is left pending.
TEST(Exceptions, TheFirstDeferredErrorIsRethrownAndLaterOnesAreLogged) {
    CLogCapture log;
    // The first error is kept; the second, arriving while it waits, goes to the log.
    RunDeferringErrors([] { throw std::runtime_error("first"); });
    RunDeferringErrors([] { throw CRuntimeError("second"); });
    EXPECT_TRUE(HasDeferredError());
    EXPECT_NE(log.Joined().find("Error while another waits to be reported: Runtime Error:\nsecond"), std::string::npos)
        << log.Joined();
    try {
        // RethrowDeferredError throws the kept error as it was, so its what() is "first".
        RethrowDeferredError();
        ADD_FAILURE() << "nothing was rethrown";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "first");
    }
    // After the rethrow nothing is pending, and a second rethrow throws nothing.
    EXPECT_FALSE(HasDeferredError());
    EXPECT_NO_THROW(RethrowDeferredError());
}

}  // namespace

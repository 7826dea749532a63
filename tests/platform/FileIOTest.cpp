// The Win32 file calls over POSIX: Windows paths open, sizes and reads are whole, failures are plain.

#include <gtest/gtest.h>

#include <string>

#include "platform/windows/FileIO.h"
#include "support/TempDir.h"

namespace {

HANDLE Open(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

TEST(FileIO, WindowsPathOpensAndReadsWhole) {
    skerrow::test::TempDir dir;
    dir.Write("sub/bank.xwb", "xwb 1\nprepare ok\n");
    std::string path = dir.Str() + "\\sub\\bank.xwb";
    HANDLE file = Open(path);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(file, &high), 17u);
    EXPECT_EQ(high, 0u);
    char buffer[32] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(read, 17u);  // short at the end of the file, and still a success
    EXPECT_EQ(std::string(buffer, read), "xwb 1\nprepare ok\n");
    EXPECT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
    EXPECT_TRUE(ReadFile(file, buffer, 1, &read, nullptr));
    EXPECT_EQ(buffer[0], '1');
    EXPECT_EQ(SetFilePointer(file, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_TRUE(CloseHandle(file));
}

TEST(FileIO, FailuresArePlain) {
    skerrow::test::TempDir dir;
    EXPECT_EQ(Open(dir.Str() + "/missing"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open(dir.Str()), INVALID_HANDLE_VALUE);  // a folder is not a file
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(INVALID_HANDLE_VALUE, nullptr), INVALID_FILE_SIZE);
    DWORD read = 5;
    char c = 0;
    EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, &c, 1, &read, nullptr));
    EXPECT_EQ(read, 0u);
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(CloseHandle(nullptr));
}

}  // namespace

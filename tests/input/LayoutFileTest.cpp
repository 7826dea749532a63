/*
 * Checks how device layouts are named, saved and read back in the host's user folder. Each layout
 * file is named by DeviceIdText of a 16-byte device id. A keyboard's file holds a version byte and
 * one 12-byte record per action, while a pad's file holds a single signed layout-number byte. The
 * fixture adds devices the way they are added in use, AdoptDefaults and then LoadLayoutFile, so
 * each test sees the loaded state on top of the defaults. Bad contents, odd file types at the
 * name, links and missing folders are covered too.
 */
#include "input/LayoutFile.h"

#include "InputTestSupport.h"
#include "core/ByteStream.h"
#include "input/GameInputKeyboard.h"
#include "input/GameInputXbox.h"

#include <filesystem>
#include <string>

#include <sys/stat.h>

namespace skerrow::test {
namespace {

namespace fs = std::filesystem;

// File names: the all-zero id names the keyboard's file, id 0x64 the pad model's (product) file,
// and id 0x01 user 0's instance file, matching the DeviceIdText cases below.
const std::string kKeyboardFile(32, '0');
const std::string kPadProductFile = "64" + std::string(30, '0');
const std::string kPadUser0File = "01" + std::string(30, '0');

std::string Bytes(const CByteWriter& writer) { return std::string(writer.Buffer().begin(), writer.Buffer().end()); }

// A binding file: the version, then one record per entry of `codes` carrying `indexes[i]` (or i).
std::string BindingFile(std::uint8_t version, int records, int codeBase, int badRecord = -1, int badIndex = 0) {
    CByteWriter writer;
    writer.U8(version);
    for (int i = 0; i < records; ++i) {
        writer.I32(i == badRecord ? badIndex : i);
        writer.I32(codeBase + i);
        writer.I32(i % 3 - 1);
    }
    return Bytes(writer);
}

class LayoutFileTest : public ::testing::Test {
protected:
    void SetUp() override { host.userFolder = folder.Path(); }

    // A keyboard as it is added: defaults adopted, then its stored layout loaded.
    std::unique_ptr<CGameInput_Keyboard> AddKeyboard() {
        auto device = std::make_unique<CGameInput_Keyboard>(host);
        device->AdoptDefaults();
        LoadLayoutFile(*device);
        return device;
    }
    std::unique_ptr<CGameInput_Xbox> AddPad(int user) {
        auto device = std::make_unique<CGameInput_Xbox>(host, user);
        device->AdoptDefaults();
        LoadLayoutFile(*device);
        return device;
    }

    TempDir folder;
    CTestInputHost host;
};

TEST(DeviceIdText, NamesAsTheStoredFilesDo) {
    // Each expected string is the exact name the stored files use. Not every id gives 32
    // characters; the fourth case gives 38.
    const std::pair<TDeviceId, std::string> cases[] = {
        {{}, std::string(32, '0')},
        {{0x64}, "64" + std::string(30, '0')},
        {{0x01}, "01" + std::string(30, '0')},
        {{0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF},
         "78563412" + std::string(22, 'F') + "FFFFFFFF"},
        {{0x04, 0x03, 0x02, 0x01, 0x06, 0x05, 0x08, 0x07, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x90},
         "0403020106050807090A0B0C0D0E0FFFFFFF90"},
        {{0x7F, 0x80}, "7FFF" + std::string(28, '0')},
    };
    for (const auto& [id, text] : cases) EXPECT_EQ(DeviceIdText(id), text);
    EXPECT_EQ(DeviceIdText(cases[3].first).size(), 38u);
}

TEST(DeviceIdText, GuidsGiveTheirMemoryLayout) {
    // The id keeps the GUID's memory layout: Data1 0x12345678 becomes 78 56 34 12, Data2 and Data3
    // also go low byte first, and Data4 is copied as is.
    const GUID guid = {0x12345678, 0x9ABC, 0xDEF0, {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}};
    const TDeviceId expected = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE,
                                0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    EXPECT_EQ(DeviceIdFromGuid(guid), expected);
}

TEST_F(LayoutFileTest, KeyboardLayoutSavesAndReadsBack) {
    auto keyboard = AddKeyboard();
    const TBindings defaults = keyboard->bindings;
    keyboard->bindings[ACTION_MINE_FIRE].code = DIK_X;
    keyboard->bindings[ACTION_FIRE_UP] = TBinding{-1, 1003};
    EXPECT_TRUE(SaveLayout(*keyboard));

    const std::string stored = ReadFile(folder.Path() / kKeyboardFile);
    // 301 bytes is version 9 plus 25 records of 12 bytes. The save leaves no temporary file
    // behind.
    ASSERT_EQ(stored.size(), 301u);
    EXPECT_EQ(stored[0], 9);
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        EXPECT_EQ(entry.path().filename(), kKeyboardFile) << "only the layout file is left";

    auto again = AddKeyboard();
    // Reading the saved file back reproduces every binding, and loading it leaves the defaults
    // untouched.
    EXPECT_EQ(again->bindings, keyboard->bindings);
    EXPECT_EQ(again->defaultBindings, defaults);
}

TEST_F(LayoutFileTest, BindingFilesThatDoNotFitRestoreOrKeep) {
    const std::string path = kKeyboardFile;
    CGameInput_Keyboard fresh(host);
    const TBindings defaults = fresh.bindings;

    struct TCase {
        const char* name;
        std::string file;
        bool keepsTheBindings;  // else the defaults are restored
    };
    // Records with the wrong index, a file cut one byte short inside record 24 (300 of 301 bytes)
    // or a bare version byte restore the defaults. An empty file or an unknown version leaves the
    // bindings as they were. ReadLayoutFile reports true in every case.
    const TCase cases[] = {
        {"record 3 carries index 4", BindingFile(9, 25, 100, 3, 4), false},
        {"cut inside record 24", BindingFile(9, 25, 100).substr(0, 300), false},
        {"version only", std::string(1, '\x09'), false},
        {"empty", "", true},
        {"unknown version", BindingFile(8, 25, 100), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write(path, c.file);
        CGameInput_Keyboard device(host);
        device.AdoptDefaults();
        // Bindings that differ from the defaults show whether the file restored them.
        for (TBinding& binding : device.bindings) binding.code = 77;
        ASSERT_TRUE(ReadLayoutFile(device, folder.Path() / path));
        if (c.keepsTheBindings) {
            for (const TBinding& binding : device.bindings) EXPECT_EQ(binding.code, 77);
        } else {
            EXPECT_EQ(device.bindings, defaults);
        }
    }
}

TEST_F(LayoutFileTest, VersionSevenSetsTheFirst21Actions) {
    // Version 7 carries 21 records, 1 + 21 × 12 = 253 bytes. Those records set the first 21
    // actions and the rest keep their defaults.
    const std::string file = BindingFile(7, 21, 100);
    ASSERT_EQ(file.size(), 253u);
    folder.Write(kKeyboardFile, file);
    auto keyboard = AddKeyboard();
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(keyboard->bindings[i].code, 100 + i);
        EXPECT_EQ(keyboard->bindings[i].kind, i % 3 - 1);
    }
    for (int i = 21; i < kActionCount; ++i) EXPECT_EQ(keyboard->bindings[i], keyboard->defaultBindings[i]);
}

TEST_F(LayoutFileTest, InstanceFileComesFirstThenProductFile) {
    // No file: the pad keeps its creation layout.
    EXPECT_EQ(AddPad(0)->GetLayoutIndex(), 1);

    folder.Write(kPadProductFile, std::string(1, '\0'));
    auto pad = AddPad(0);
    EXPECT_EQ(pad->GetLayoutIndex(), 0);
    EXPECT_EQ(pad->bindings[ACTION_MINE_FIRE].code, XBOX_BUTTON_RB);
    // Loading the product file's 0 changes the current layout only; the default layout index stays
    // 1.
    EXPECT_EQ(pad->defaultLayoutIndex, 1);

    // User 0's instance file takes precedence over the model's file.
    folder.Write(kPadUser0File, std::string(1, '\x01'));
    EXPECT_EQ(AddPad(0)->GetLayoutIndex(), 1);
    // Another user's pad has no instance file of its own and takes the model's.
    EXPECT_EQ(AddPad(3)->GetLayoutIndex(), 0);

    // An empty layout-number file changes nothing.
    folder.Write(kPadUser0File, "");
    EXPECT_EQ(AddPad(0)->GetLayoutIndex(), 1);
}

TEST_F(LayoutFileTest, APipeADeviceOrAFolderAtTheNameCountsAsNoLayout) {
    const fs::path path = folder.Path() / kKeyboardFile;
    CGameInput_Keyboard fresh(host);
    const TBindings defaults = fresh.bindings;
    // A pipe with no writer would block the open; a device would never end the read.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Each of these, a FIFO, a link to /dev/zero and a directory, leaves the keyboard with its
    // defaults.
    EXPECT_EQ(AddKeyboard()->bindings, defaults);
    fs::remove(path);
    fs::create_symlink("/dev/zero", path);
    EXPECT_EQ(AddKeyboard()->bindings, defaults);
    fs::remove(path);
    fs::create_directory(path);
    EXPECT_EQ(AddKeyboard()->bindings, defaults);
}

TEST_F(LayoutFileTest, PadSavesItsLayoutNumberInBothFiles) {
    auto pad = AddPad(0);
    pad->ApplyLayout(0);
    // Saving writes the pad's layout number both to its own instance file and to the model's
    // product file.
    EXPECT_TRUE(SaveLayout(*pad));
    EXPECT_EQ(ReadFile(folder.Path() / kPadUser0File), std::string(1, '\0'));
    EXPECT_EQ(ReadFile(folder.Path() / kPadProductFile), std::string(1, '\0'));
    pad->ApplyLayout(-2);
    pad->SaveLayout();
    // Layout −2 is stored as the byte 0xFE.
    EXPECT_EQ(ReadFile(folder.Path() / kPadUser0File), std::string(1, '\xFE'));
    // Read back as a signed byte.
    EXPECT_EQ(AddPad(0)->GetLayoutIndex(), -2);
}

TEST_F(LayoutFileTest, RestoreDefaultLayoutBringsBackTheAddedState) {
    folder.Write(kPadProductFile, std::string(1, '\0'));
    auto pad = AddPad(1);
    ASSERT_EQ(pad->GetLayoutIndex(), 0);
    // RestoreDefaultLayout returns to layout 1 with LT for mine fire, not to the layout the
    // product file loaded.
    pad->RestoreDefaultLayout();
    EXPECT_EQ(pad->GetLayoutIndex(), 1);
    EXPECT_EQ(pad->bindings[ACTION_MINE_FIRE].code, XBOX_BUTTON_LT);

    auto keyboard = AddKeyboard();
    keyboard->BackupLayout();
    keyboard->bindings[0].code = 99;
    // RestoreLayout brings back the last backup, here the loaded 57.
    keyboard->RestoreLayout();
    EXPECT_EQ(keyboard->bindings[0].code, 57);
    keyboard->bindings[0].code = 98;
    keyboard->BackupLayout();
    keyboard->RestoreDefaultLayout();
    EXPECT_EQ(keyboard->bindings, keyboard->defaultBindings);
    // RestoreDefaultLayout leaves the backup alone, so RestoreLayout still returns the backed-up
    // 98.
    keyboard->RestoreLayout();
    EXPECT_EQ(keyboard->bindings[0].code, 98);
}

TEST_F(LayoutFileTest, ALinkAtTheTemporaryNameIsNeitherFollowedNorRemoved) {
    // Another user's link beside the layout file must not redirect the save into the file it names.
    const fs::path victim = folder.Write("victim", "keep");
    // The save writes through a temporary name, the layout file's name plus ".tmp", which is where
    // the link is planted.
    const fs::path link = folder.Path() / (kKeyboardFile + ".tmp");
    fs::create_symlink(victim, link);

    auto keyboard = AddKeyboard();
    EXPECT_TRUE(SaveLayout(*keyboard));
    // The save still succeeds: the linked file keeps its text, the link stays and the layout file
    // is complete at 301 bytes.
    EXPECT_EQ(ReadFile(victim), "keep");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(folder.Path() / kKeyboardFile).size(), 301u);
}

TEST_F(LayoutFileTest, AFolderThatCannotBeWrittenFailsQuietly) {
    host.userFolder = folder.Path() / "missing";
    auto keyboard = AddKeyboard();
    // The save reports false and creates no folder.
    EXPECT_FALSE(SaveLayout(*keyboard));
    EXPECT_FALSE(fs::exists(host.userFolder));
}

}  // namespace
}  // namespace skerrow::test

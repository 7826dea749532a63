/*
 * Tests the binary round trip of particle systems through ManagerBufferSerializer. It reads or
 * writes a System's parameters, emitters, modifier entries and effect parameters against a byte
 * buffer, resolving modifier names through the Manager. Expected layouts are built by hand with
 * the Table writer: counts and lengths as 32-bit words, strings as a length and bytes, and END or
 * EXT boundary bytes between records. The fixture writes or reads a header and then one system,
 * and keeps the reading serializer so a test can inspect its errors, version and unread bytes. A
 * refused record makes Serialize answer -1.
 */
#include "particles/Serializer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ParticleTestSupport.h"
#include "core/ByteStream.h"
#include "particles/System.h"

namespace {

using namespace Particle;
using namespace ParticleTest;
using Buffer = std::vector<std::uint8_t>;

// END is written by Boundary(true) and read back as true; EXT is written by Boundary(false) and
// read back as false. This lets a reader tell a closed record from one that has more to follow.
constexpr std::uint8_t END = 0xED;
constexpr std::uint8_t EXT = 0xC0;

// A manager serializer that keeps the errors it is told of.
class RecordingSerializer : public ManagerBufferSerializer {
public:
    // Reads by default; writing = true turns it into a writer.
    RecordingSerializer(Buffer& buffer, Manager* manager, bool writing = false)
        : ManagerBufferSerializer(buffer, manager, writing) {}
    // The override stores each message without calling the base, so tests can compare the exact
    // list of errors.
    void Error(const char* message) override { errors.emplace_back(message); }
    std::vector<std::string> errors;
};

// Byte tables of records, written by hand.
struct Table : CByteWriter {
    // Each helper writes through the CByteWriter primitive and returns the table, so a whole
    // record chains in one expression.
    Table& u8(std::uint8_t v) { return U8(v), *this; }
    Table& u32(std::uint32_t v) { return U32(v), *this; }
    Table& i32(std::int32_t v) { return I32(v), *this; }
    Table& f32(float v) { return F32(v), *this; }
    // A string is its byte length as a 32-bit word followed by its bytes, with no terminator.
    Table& str(std::string_view text) {
        U32(static_cast<std::uint32_t>(text.size()));
        Bytes(text);
        return *this;
    }
    // A parameter record holding a Constant.
    Table& constant(std::string_view name, float value) { return str(name).i32(CONSTANT).f32(value).u8(END).u8(END); }
    // An effect block of empty lists that ends after the textures (the oldest form).
    Table& shortEffect() { return u32(0).u32(0).u32(0).u8(END); }
    // A system record with one emitter named e of one parameter, closed by the given emitter tail.
    Table& systemWithEmitter(std::string_view param, float value) {
        // The system magic and one emitter named e with no modifier entries and one parameter,
        // followed by the oldest effect block and the emitter's END.
        i32(System::kMagic).u32(1);
        str("e").u32(0).u32(1).constant(param, value).u8(END).shortEffect().u8(END);
        // The system's closing takes the EXT branch, so the reader goes on past the emitter list
        // before the final ENDs.
        return u8(EXT).u32(0).u8(END).u8(END);
    }
};

class ParticleSerializer : public ::testing::Test {
protected:
    // Writes a system with the header, as the particle files hold it.
    Buffer Write(System& system, bool swap = false) {
        Buffer buffer;
        // With swap set, words are stored most significant byte first.
        ManagerBufferSerializer s(buffer, &manager, true);
        s.SetSwap(swap);
        // The header precedes the system record, as in a file; Read expects the same order.
        s.WriteHeader();
        system.Serialize(s);
        return buffer;
    }

    // Reads a header and a system; the serializer stays for the test to look at.
    std::unique_ptr<System> Read(Buffer& buffer, bool swap = false) {
        // A fresh serializer per call, so errors and version from an earlier Read never carry into
        // the next check.
        reader = std::make_unique<RecordingSerializer>(buffer, &manager);
        reader->SetSwap(swap);
        reader->ReadHeader();
        auto system = std::make_unique<System>("read");
        // result keeps Serialize's answer: 0 when the record was read, -1 when it was refused.
        result = system->Serialize(*reader);
        return system;
    }

    float ConstantOf(const ParamList& params, NameId name) {
        // Answers NaN when the name is missing or holds another kind, so a failed lookup never
        // equals an expected number.
        auto* c = dynamic_cast<const ParameterDistributionConstant*>(params.GetValue(name));
        return c ? c->value : NAN;
    }

    // RecordingManager initializes itself on construction, so FindModifier resolves names such as
    // Lifetime and Color.
    RecordingManager manager;
    std::unique_ptr<RecordingSerializer> reader;
    int result = 0;
};

TEST_F(ParticleSerializer, ASystemReadsBackAsItWasWritten) {
    System written("smoke");
    written.GetParams().SetConstant(Names::ForceKillTime, 7.5f);
    Emitter& first = *written.AddEmitter();
    first.SetName("puffs");
    ParamList& ep = first.GetParams();
    ep.SetConstant(Names::CountPerSecond, 25.0f);
    ep.Set(Names::InitialVelocity, Uniform(0.5f, 1.5f));
    ep.Set(Names::Mesh, std::make_unique<ParameterDistributionConstantString>("quad-xy"));
    ep.Set(Names::Effect2, Enum(Names::EnumEffect, kEffectAdditive));
    ep.Set(NameToId("serializerCurve"), Curve({{0.0f, 1.0f}, {0.5f, 3.0f}}));
    auto band = std::make_unique<ParameterDistributionUniformCurve>();
    band->points = {{0.0f, 1.0f, 2.0f}, {1.0f, 4.0f, 8.0f}};
    ep.Set(NameToId("serializerBand"), std::move(band));
    AddEntry(manager, first, "Lifetime").SetConstant(Names::Lifetime, 3.0f);
    AddEntry(manager, first, "Color");
    // The second entry is disabled so the test can see the flag survive the round trip.
    first.GetModifiers()[1]->SetEnabled(false);
    EffectParams& fx = first.GetEffectParams();
    fx.floats.push_back({"fGlow", -1, -1, 0.25f});
    fx.float4s.push_back({"vTint", -1, -1, {1, 2, 3, 4}});
    fx.textures.push_back({"tDiffuse", -1, -1, "smoke.tga", {}});
    EffectParamMatrix matrix{"mExtra", -1, -1, {}};
    for (int i = 0; i < 16; ++i) matrix.value[static_cast<std::size_t>(i)] = static_cast<float>(i);
    fx.matrices.push_back(matrix);
    fx.float4Arrays.push_back({"avRamp", -1, -1, {{1, 0, 0, 1}, {0, 1, 0, 1}}});
    // The define is stored under this spelling; GetDefine later finds it through a lower-case
    // name.
    fx.defines.push_back({"PARTICLE_TEXTURE_ADDRESS_MODE", -1, -1, 2.0f});
    // A second, disabled emitter with no content checks that the enabled flag is written per
    // emitter.
    written.AddEmitter()->SetEnabled(false);

    Buffer bytes = Write(written);
    auto read = Read(bytes);
    ASSERT_EQ(result, 0);
    EXPECT_TRUE(reader->errors.empty());
    // The writer put a version-2 header first, and the reader records that version.
    EXPECT_EQ(reader->GetVersion(), 2u);
    EXPECT_EQ(reader->Remaining(), 0u) << "the record is read to its last byte";
    EXPECT_FLOAT_EQ(ConstantOf(read->GetParams(), Names::ForceKillTime), 7.5f);
    // TickBMinZ was never set on the written system, yet it reads back as 5: a value the system
    // has without being set.
    EXPECT_FLOAT_EQ(ConstantOf(read->GetParams(), Names::TickBMinZ), 5.0f);
    ASSERT_EQ(read->GetEmitters().size(), 2u);
    EXPECT_FALSE(read->GetEmitters()[1]->IsEnabled());

    const Emitter& e = *read->GetEmitters()[0];
    EXPECT_EQ(e.GetName(), "puffs");
    EXPECT_TRUE(e.IsEnabled());
    const ParamList& rp = e.GetParams();
    EXPECT_FLOAT_EQ(ConstantOf(rp, Names::CountPerSecond), 25.0f);
    // With seed 0 a Uniform gives its lower bound, so 0.5 shows the range was read back.
    EXPECT_FLOAT_EQ(EvaluateParam(rp, Names::InitialVelocity, 0, 0, 0), 0.5f);
    EXPECT_EQ(rp.GetValueString(Names::Mesh), "quad-xy");
    EXPECT_EQ(rp.GetValueString(Names::Effect2), "ParticleAdditive");
    // The curve (0, 1)-(0.5, 3) at t = 0.25 gives 2, and the band's upper line at t = 1 gives 8.
    EXPECT_FLOAT_EQ(rp.GetValue(NameToId("serializerCurve"))->Evaluate(0.25f, 0), 2.0f);
    EXPECT_FLOAT_EQ(rp.GetValue(NameToId("serializerBand"))->Evaluate(1.0f, 1.0f), 8.0f);
    // The read emitter holds as many parameters as the written one.
    EXPECT_EQ(rp.Count(), ep.Count());

    ASSERT_EQ(e.GetModifiers().size(), 2u);
    EXPECT_EQ(e.GetModifiers()[0]->GetModifier(), manager.FindModifier("Lifetime"));
    EXPECT_FLOAT_EQ(ConstantOf(e.GetModifiers()[0]->GetParams(), Names::Lifetime), 3.0f);
    EXPECT_TRUE(e.GetModifiers()[0]->IsEnabled());
    EXPECT_EQ(e.GetModifiers()[1]->GetModifier(), manager.FindModifier("Color"));
    EXPECT_FALSE(e.GetModifiers()[1]->IsEnabled());

    const EffectParams& rf = e.GetEffectParams();
    ASSERT_EQ(rf.floats.size(), 1u);
    EXPECT_EQ(rf.floats[0].name, "fGlow");
    EXPECT_EQ(rf.float4s[0].value, fx.float4s[0].value);
    EXPECT_EQ(rf.textures[0].fileName, "smoke.tga");
    EXPECT_EQ(rf.matrices[0].value, matrix.value);
    EXPECT_EQ(rf.float4Arrays[0].items, fx.float4Arrays[0].items);
    float mode = 0;
    // GetDefine finds the name without regard to case and answers 0 when found.
    EXPECT_EQ(rf.GetDefine("particle_texture_address_mode", &mode), 0);
    EXPECT_EQ(mode, 2.0f);

    // Writing what was read gives the same bytes.
    EXPECT_EQ(Write(*read), bytes);
}

TEST_F(ParticleSerializer, PrimitivesHaveTheirWireForm) {
    Buffer buffer;
    BufferSerializer w(buffer, true);
    std::string empty;
    w.String(empty);
    float m[16];
    for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i);
    w.Matrix(m);
    bool yes = true;
    w.Bool(yes);
    EXPECT_FALSE(w.Boundary(true));
    EXPECT_FALSE(w.Boundary(false));
    // 4 bytes for the empty string's length, 64 for sixteen floats, then one byte each for the
    // bool and the two boundaries.
    ASSERT_EQ(buffer.size(), 4u + 64u + 3u);
    EXPECT_EQ(Buffer(buffer.begin(), buffer.begin() + 4), Buffer(4, 0)) << "an empty string is a zero length";
    CByteReader r(buffer.data() + 4, 64);
    // m holds 0..15 row by row, so a column-by-column matrix starts 0, 4, 8, 12, then 1, 5.
    for (float expected : {0.f, 4.f, 8.f, 12.f, 1.f, 5.f}) EXPECT_EQ(r.F32(), expected) << "column by column";
    EXPECT_EQ(buffer[68], 1);
    EXPECT_EQ(buffer[69], END);
    EXPECT_EQ(buffer[70], EXT);

    buffer[68] = 7;  // any non-zero byte is true
    BufferSerializer s(buffer);
    std::string text = "old";
    // Reading a zero length replaces the old text with an empty string.
    s.String(text);
    EXPECT_EQ(text, "");
    float back[16];
    s.Matrix(back);
    EXPECT_EQ(std::vector<float>(back, back + 16), std::vector<float>(m, m + 16));
    bool flag = false;
    s.Bool(flag);
    EXPECT_TRUE(flag);
    // When reading, the answer tells which byte was found: END gives true and EXT gives false,
    // while the argument passed does not decide it.
    EXPECT_TRUE(s.Boundary(false));
    EXPECT_FALSE(s.Boundary(true));
    EXPECT_FALSE(s.Failed());
    std::uint8_t past = 42;
    // All 71 bytes have been consumed, so one more byte read sets the failed state.
    s.Byte(past);
    EXPECT_TRUE(s.Failed());
    EXPECT_EQ(past, 42) << "a read past the end copies nothing";
}

TEST_F(ParticleSerializer, TheSwapFlagStoresWordsMostSignificantByteFirst) {
    System written("swapped");
    written.AddEmitter()->GetParams().SetConstant(Names::CountPerSecond, 3.0f);
    Buffer plain = Write(written);
    Buffer swapped = Write(written, true);
    // The first word is the header magic; with swap its four bytes come in reverse order.
    EXPECT_EQ(Buffer(plain.begin(), plain.begin() + 4), (Buffer{0x5D, 0x43, 0xD6, 0x60}));
    EXPECT_EQ(Buffer(swapped.begin(), swapped.begin() + 4), (Buffer{0x60, 0xD6, 0x43, 0x5D}));

    auto read = Read(swapped, true);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(read->GetEmitters().size(), 1u);
    EXPECT_FLOAT_EQ(ConstantOf(read->GetEmitters()[0]->GetParams(), Names::CountPerSecond), 3.0f);

    // Read without the flag the header is not recognised and the record's magic does not match.
    Read(swapped, false);
    // Version 0 means no header was recognised, so the reader takes the swapped bytes as the
    // system record, and that record's magic check fails.
    EXPECT_EQ(reader->GetVersion(), 0u);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(reader->errors, std::vector<std::string>{"Particle::System::Serialize: magic mismatch"});
}

TEST_F(ParticleSerializer, HandMadeHeadersAndBoundaries) {
    // The oldest files: no header, enumeration values stored as an index.
    Table v0;
    v0.i32(System::kMagic).u32(1).str("old").u32(0).u32(1);
    // In this form an enumeration value is an empty enumeration name and then its index as a
    // 32-bit word, so the value keeps index 3 with an Empty enumeration.
    v0.str("ParticleMode").i32(CONSTANT_ENUM).str("").i32(3).u8(END).u8(END);
    v0.u8(END).shortEffect().u8(END).u8(END);
    Buffer bytes = v0.Take();
    auto read = Read(bytes);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(reader->GetVersion(), 0u);
    ASSERT_EQ(read->GetEmitters().size(), 1u);
    const auto* mode = dynamic_cast<const ParameterDistributionConstantEnum*>(
        read->GetEmitters()[0]->GetParams().GetValue(Names::ParticleMode));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->index, 3);
    EXPECT_EQ(mode->enumeration, Names::Empty);
    EXPECT_TRUE(read->GetEmitters()[0]->IsEnabled()) << "an emitter closed after its effect block stays enabled";
    EXPECT_TRUE(read->GetEmitters()[0]->GetParams().IsIn(Names::CountPerSecond)) << "defaults are added";

    // A header whose extension area of 8 bytes is skipped.
    Table extended;
    // Magic, version 2, an extension length of 8 and eight bytes of filler, which the reader skips
    // before the system record.
    extended.u32(Serializer::kHeaderMagic).u32(2).u32(8).u32(0xDEADBEEF).u32(0xDEADBEEF);
    extended.systemWithEmitter("CountPerSecond", 12.0f);
    bytes = extended.Take();
    read = Read(bytes);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(read->GetEmitters().size(), 1u);
    EXPECT_FLOAT_EQ(ConstantOf(read->GetEmitters()[0]->GetParams(), Names::CountPerSecond), 12.0f);

    // A boundary byte that is neither END nor EXT is reported and taken as END: the emitter ends after its
    // effect block, and the system's parameters are not read.
    Table bad;
    // An emitter with no modifiers and no parameters, whose boundary after the effect block is
    // 0x11 instead of END or EXT.
    bad.i32(System::kMagic).u32(1).str("e").u32(0).u32(0).u8(END).shortEffect().u8(0x11);
    bad.u8(END);
    bytes = bad.Take();
    read = Read(bytes);
    // The read still answers 0: the stray byte is reported once and handled as END.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(reader->errors, std::vector<std::string>{"Missing boundary"});
    ASSERT_EQ(read->GetEmitters().size(), 1u);
    EXPECT_TRUE(read->GetEmitters()[0]->IsEnabled());
}

TEST_F(ParticleSerializer, CurvesAndBandsCloseDifferently) {
    // A ConstantCurve closes its points with an END of its own; a UniformCurve goes straight on to the
    // parameter's END.
    Table t;
    t.i32(System::kMagic).u32(1).str("e").u32(0).u32(2);
    t.str("a").i32(CONSTANT_CURVE).u32(1).f32(0).f32(5).u8(END).u8(END).u8(END);
    t.str("b").i32(UNIFORM_CURVE).u32(1).f32(0).f32(1).f32(2).u8(END).u8(END);
    t.u8(END).shortEffect().u8(END).u8(END);
    Buffer bytes = t.Take();
    auto read = Read(bytes);
    ASSERT_EQ(result, 0);
    EXPECT_TRUE(reader->errors.empty());
    // Nothing left over shows each record consumed exactly its own closing bytes, one END more for
    // the curve than for the band.
    EXPECT_EQ(reader->Remaining(), 0u);
    const ParamList& p = read->GetEmitters()[0]->GetParams();
    EXPECT_FLOAT_EQ(p.GetValue(NameToId("a"))->Evaluate(0, 0), 5.0f);
    EXPECT_FLOAT_EQ(p.GetValue(NameToId("b"))->Evaluate(0, 1), 2.0f);
}

TEST_F(ParticleSerializer, UnknownKindsMissingModifiersAndAMissingManagerAreReportedAndReadingGoesOn) {
    Table t;
    t.i32(System::kMagic).u32(1).str("e").u32(2);
    // The entry names a modifier the manager lacks; its parameter count is 0, followed by its
    // boundary bytes.
    t.str("NoSuchModifier").u32(0).u8(END).u8(EXT).u8(0).u8(END);
    t.str("lifetime").u32(1).constant("Lifetime", 4.0f).u8(END).u8(END);
    // Kind 17 matches no distribution; the reader reports it and still reads the CountPerSecond
    // record after it.
    t.u32(2).str("Weird").i32(17).u8(END).constant("CountPerSecond", 6.0f).u8(END);
    t.shortEffect().u8(END).u8(END);
    const Buffer table = t.Take();

    Buffer bytes = table;
    auto read = Read(bytes);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(reader->errors, (std::vector<std::string>{"ChannelModifierWithParams::Serialize: missing modifier",
                                                        "Particle::Param::Serialize: unknown distribution"}));
    const Emitter& e = *read->GetEmitters()[0];
    ASSERT_EQ(e.GetModifiers().size(), 2u);
    EXPECT_EQ(e.GetModifiers()[0]->GetModifier(), nullptr);
    // An entry whose modifier is not found keeps a null modifier and is disabled, and reading
    // continues with the next entry.
    EXPECT_FALSE(e.GetModifiers()[0]->IsEnabled());
    EXPECT_EQ(e.GetModifiers()[1]->GetModifier(), manager.FindModifier("Lifetime")) << "names ignore case";
    EXPECT_FLOAT_EQ(ConstantOf(e.GetModifiers()[1]->GetParams(), Names::Lifetime), 4.0f);
    // The unreadable kind leaves Weird holding a Constant of 0.
    EXPECT_EQ(ConstantOf(e.GetParams(), NameToId("Weird")), 0.0f);
    EXPECT_FLOAT_EQ(ConstantOf(e.GetParams(), Names::CountPerSecond), 6.0f);

    // Without a manager an entry reads only its boundary, so the rest of this table is misread; the
    // error is the one that says why.
    bytes = table;
    // With a null manager the entry cannot resolve its modifier name.
    RecordingSerializer bare(bytes, nullptr);
    System system("bare");
    system.Serialize(bare);
    ASSERT_FALSE(bare.errors.empty());
    EXPECT_EQ(bare.errors[0], "ChannelModifierWithParams::Serialize: missing particle manager");
}

TEST_F(ParticleSerializer, ATruncatedRecordIsRefusedWhole) {
    System written("full");
    Emitter& e = *written.AddEmitter();
    e.SetName("emitter");
    AddEntry(manager, e, "Size");
    e.GetEffectParams().float4Arrays.push_back({"avRamp", -1, -1, {{1, 2, 3, 4}}});
    e.GetEffectParams().defines.push_back({"D", -1, -1, 1.0f});
    written.GetParams().SetConstant(Names::TimeScale, 3.0f);
    // The record holds a modifier entry, a float4 array, a define and a system parameter, so the
    // cuts fall inside each kind of field.
    const Buffer whole = Write(written);

    // Every cut inside the system record is refused: no emitter, the parameters a new system has.
    for (std::size_t size = 12; size < whole.size(); ++size) {
        Buffer cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        auto read = Read(cut);
        ASSERT_EQ(result, -1) << size;
        EXPECT_TRUE(reader->Failed()) << size;
        EXPECT_TRUE(read->GetEmitters().empty()) << size;
        // TimeScale stays at 1, the value of a new system, so the written 3 from the refused
        // record is not applied.
        EXPECT_FLOAT_EQ(ConstantOf(read->GetParams(), Names::TimeScale), 1.0f) << size;
    }
}

TEST_F(ParticleSerializer, LengthsAndCountsBeyondTheDataAreRefusedBeforeAnythingIsSized) {
    struct Case {
        const char* what;
        Buffer bytes;
    };
    auto emitters = [](std::uint32_t count) { return Table().i32(System::kMagic).u32(count).Take(); };
    auto name = [](std::uint32_t length) { return Table().i32(System::kMagic).u32(1).u32(length).Take(); };
    auto points = [](std::uint32_t count) {
        Table t;
        t.i32(System::kMagic).u32(1).str("e").u32(0).u32(1).str("c").i32(CONSTANT_CURVE).u32(count);
        return t.f32(0).f32(0).u8(END).Take();
    };
    auto header = [](std::uint32_t extension) {
        return Table().u32(Serializer::kHeaderMagic).u32(2).u32(extension).i32(System::kMagic).u32(0).Take();
    };
    // Each count or length claims more than the bytes that follow. name(0x7FFFFFFF) claims a name
    // of about 2 GB with no bytes behind it, and emitters(1) promises one emitter and supplies
    // none. The reader must refuse them before sizing any container.
    const Case cases[] = {
        {"emitter count", emitters(0xFFFFFFFFu)},  {"emitter count one too many", emitters(1)},
        {"name length", name(0x7FFFFFFFu)},        {"curve points", points(0x10000000u)},
        {"extension length", header(0xFFFFFFF0u)},
    };
    for (const Case& c : cases) {
        Buffer bytes = c.bytes;
        auto read = Read(bytes);
        EXPECT_EQ(result, -1) << c.what;
        EXPECT_TRUE(read->GetEmitters().empty()) << c.what;
    }
}

TEST(ParticleFiles, WholeFilesAreWrittenAndReadBack) {
    const std::string path = ::testing::TempDir() + "particles_whole_file.gdps";
    const Buffer bytes = {1, 2, 3, 0xED};
    // WriteBufferToFile and ReadFileToBuffer answer 0 on success and -1 on failure.
    ASSERT_EQ(WriteBufferToFile(path.c_str(), bytes), 0);
    Buffer back = {9};
    // A successful read replaces the buffer's earlier contents, here the single 9.
    EXPECT_EQ(ReadFileToBuffer(back, path.c_str()), 0);
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(ReadFileToBuffer(back, (path + ".missing").c_str()), -1);
    // A failed read leaves the buffer empty instead of keeping the old bytes.
    EXPECT_TRUE(back.empty());
    EXPECT_EQ(WriteBufferToFile("/nonexistent-dir/x.gdps", bytes), -1);
    // The temporary file is removed so a later run starts without it.
    std::remove(path.c_str());
}

}  // namespace

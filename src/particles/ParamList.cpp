/*
 * Stores named parameter distributions keyed by NameId, copies them, reads and writes them through
 * Serializer, and evaluates one for a particle. Each Param owns its distribution, and GetValue
 * hands out borrowed pointers into it. The Add family inserts only absent names, Set replaces or
 * inserts, and SetConstant only edits an existing constant. A read rebuilds the list in file order
 * and keeps the first record of any repeated name.
 */
#include "particles/ParamList.h"

#include "core/Check.h"
#include "particles/ParticleRandom.h"
#include "particles/Serializer.h"

namespace Particle {

ParameterDistribution* ParamList::GetValue(NameId name) const {
    const Param* p = map_.Find(name);
    return p ? p->value.get() : nullptr;
}

std::string ParamList::GetValueString(NameId name) const {
    const ParameterDistribution* value = GetValue(name);
    return value ? value->ToString() : std::string();
}

void ParamList::AddConstant(NameId name, float value) {
    // A duplicate name is reported as critical and the existing value is kept; AddEnum and
    // AddString skip a duplicate without a report.
    if ((SOFT_CHECK(REPORT_CRITICAL, !IsIn(name)) << "parameter " << IdToName(name) << " exists").Ok())
        map_.Insert(name, std::make_unique<Param>(name, std::make_unique<ParameterDistributionConstant>(value)));
}

void ParamList::AddEnum(NameId name, NameId enumeration, std::int32_t index) {
    if (!IsIn(name)) {
        map_.Insert(name, std::make_unique<Param>(
                              name, std::make_unique<ParameterDistributionConstantEnum>(enumeration, index)));
    }
}

void ParamList::AddString(NameId name, const std::string& text) {
    if (!IsIn(name)) {
        map_.Insert(name, std::make_unique<Param>(name, std::make_unique<ParameterDistributionConstantString>(text)));
    }
}

void ParamList::AddConstantIfMissing(NameId name, float value) {
    // Checking first keeps an existing name from triggering AddConstant's critical report.
    if (!IsIn(name)) AddConstant(name, value);
}

void ParamList::AddEnumIfMissing(NameId name, NameId enumeration, std::int32_t index) {
    if (!IsIn(name)) AddEnum(name, enumeration, index);
}

void ParamList::AddStringIfMissing(NameId name, const std::string& text) {
    if (!IsIn(name)) AddString(name, text);
}

bool ParamList::AddIfMissing(std::unique_ptr<Param> param) {
    // A null param or a taken name returns false, and the param is freed on return.
    if (!param || IsIn(param->name)) return false;
    const NameId name = param->name;
    map_.Insert(name, std::move(param));
    return true;
}

bool ParamList::SetConstant(NameId name, float value) {
    Param* p = map_.Find(name);
    // Never inserts: a missing name, a null value or a non-constant distribution returns false and
    // changes nothing.
    if (!p || !p->value || p->value->Kind() != CONSTANT) return false;
    static_cast<ParameterDistributionConstant*>(p->value.get())->value = value;
    return true;
}

void ParamList::Set(NameId name, std::unique_ptr<ParameterDistribution> value) {
    if (Param* p = map_.Find(name)) {
        p->value = std::move(value);
    } else {
        map_.Insert(name, std::make_unique<Param>(name, std::move(value)));
    }
}

std::unique_ptr<ParamList> ParamList::Clone() const {
    auto copy = std::make_unique<ParamList>();
    map_.ForEach([&copy](const Param& p) {
        copy->AddIfMissing(std::make_unique<Param>(p.name, p.value ? p.value->Clone() : nullptr));
    });
    return copy;
}

namespace {

// Least bytes of a parameter record: name length, kind code, END.
constexpr std::size_t kParamRecordBytes = 9;

}  // namespace

void Param::Serialize(Serializer& s) {
    SerializeName(s, name);
    std::int32_t kind = value ? value->GetType() : CONSTANT;
    s.Int32(kind);
    if (s.IsWriting()) {
        if (value) {
            value->Serialize(s);
        } else {
            // A null value is written as a default constant, so the reader always finds a value
            // after the kind.
            ParameterDistributionConstant().Serialize(s);
        }
        s.Boundary(true);
        return;
    }
    value = MakeDistribution(kind);
    // For an unknown kind the error is recorded and a zero constant is used instead, so value is
    // never null after a read; the value's bytes are not consumed.
    if (!value) {
        s.Error("Particle::Param::Serialize: unknown distribution");
        value = std::make_unique<ParameterDistributionConstant>(0.0f);
    } else {
        value->Serialize(s);
    }
    s.Boundary(true);
}

void ParamList::Serialize(Serializer& s) {
    std::uint32_t n = s.Count(static_cast<std::uint32_t>(map_.Size()), kParamRecordBytes);
    if (s.IsWriting()) {
        map_.ForEach([&s](Param& p) { p.Serialize(s); });
        return;
    }
    map_.Clear();
    // The loop stops as soon as the serializer fails, so a bad record ends the read short of n.
    for (std::uint32_t i = 0; i < n && !s.Failed(); ++i) {
        auto param = std::make_unique<Param>();
        param->Serialize(s);
        AddIfMissing(std::move(param));
    }
}

float EvaluateParam(const ParamList& params, NameId name, float t, int row, std::uint32_t seed) {
    const ParameterDistribution* value = params.GetValue(name);
    if (!value) return 0.0f;
    const int kind = value->Kind();
    // Example: a uniform Lifetime with row 1 and particle seed s gets r = RandomValue(1, s) on
    // every call, so the particle's value repeats. A constant gets r = 0, and a missing name gives
    // 0.
    const float r = (kind == UNIFORM || kind == UNIFORM_CURVE) ? RandomValue(row, seed) : 0.0f;
    return value->Evaluate(t, r);
}

}  // namespace Particle

#pragma once

// Values of particle parameters: a constant, a random range, a curve over time, a random band between two
// curves, a text or an enumeration value. Curves also carry an editing interface (find, hit-test, add,
// move and remove points) for authoring tools; the game only evaluates them.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "particles/NameTable.h"

class Serializer;

namespace Particle {

// Kind codes, also stored in particle files.
enum DistributionKind : int {
    CONSTANT = 0,
    CONSTANT_CURVE = 1,
    UNIFORM = 2,
    UNIFORM_CURVE = 3,
    CONSTANT_STRING = 4,
    CONSTANT_ENUM = 5,
    DISTRIBUTION_BASE = 6,  // answered only by the abstract base, never stored
};

// A curve point as the bulk editing operations exchange it: {x, y0, y1}.
using PointTriple = std::array<float, 3>;

class ParameterDistribution {
public:
    virtual std::string ToString() const { return std::string(); }
    virtual NameId GetNameId() const { return Names::Empty; }
    virtual int SetFromString(const std::string& text);
    // t is the abscissa of curves, r the blend factor in [0, 1] of the two random kinds.
    virtual float Evaluate(float t, float r) const = 0;
    virtual ~ParameterDistribution() = default;
    virtual std::unique_ptr<ParameterDistribution> Clone() const = 0;
    virtual int GetType() const { return DISTRIBUTION_BASE; }
    // Writes or reads the kind's body and returns the result of its closing boundary; the base has only
    // the closing END.
    virtual int Serialize(Serializer& serializer);

    // Curve editing; the non-curve kinds answer -1 / 0 / false and do nothing.
    virtual int FindPoint(float x, float y, float tolX, float tolY) const;
    virtual int HitTest(float x, float y, float tolA, float tolB, float* outX, float* outY, float* outY1) const;
    virtual int RemovePoint(int index);
    virtual int AddPoint(float x, float y0, float y1);
    virtual int MovePoint(int index, float dx, float dy);
    virtual int GetPoint(int index, float* outX, float* outY) const;
    virtual int GetPointCount() const { return 0; }
    virtual bool TestFlag(int) const { return false; }
    virtual void GetPoints(std::vector<PointTriple>& out, const std::vector<int>* selection) const;
    virtual int AddPoints(const std::vector<PointTriple>& points);

    // The kind code without a virtual call, for the per-particle evaluators.
    int Kind() const { return kind_; }

protected:
    explicit ParameterDistribution(int kind) : kind_(kind) {}
    ParameterDistribution(const ParameterDistribution&) = default;
    ParameterDistribution& operator=(const ParameterDistribution&) = default;

private:
    int kind_;
};

class ParameterDistributionConstant final : public ParameterDistribution {
public:
    explicit ParameterDistributionConstant(float value = 0.0f) : ParameterDistribution(CONSTANT), value(value) {}
    float Evaluate(float, float) const override { return value; }
    std::unique_ptr<ParameterDistribution> Clone() const override;
    int GetType() const override { return CONSTANT; }
    int Serialize(Serializer& serializer) override;

    float value;
};

class ParameterDistributionUniform final : public ParameterDistribution {
public:
    ParameterDistributionUniform(float min = 0.0f, float max = 0.0f)
        : ParameterDistribution(UNIFORM), min(min), max(max) {}
    float Evaluate(float, float r) const override { return Blend(min, max, r); }
    std::unique_ptr<ParameterDistribution> Clone() const override;
    int GetType() const override { return UNIFORM; }
    int Serialize(Serializer& serializer) override;

    // (1 - r) * low + r * high in double precision, rounded to a float.
    static float Blend(float low, float high, float r) {
        const double rd = r;
        return static_cast<float>((1.0 - rd) * low + rd * high);
    }

    float min;
    float max;
};

class ParameterDistributionConstantCurve final : public ParameterDistribution {
public:
    struct Point {
        float x;
        float y;
    };

    ParameterDistributionConstantCurve() : ParameterDistribution(CONSTANT_CURVE) {}
    float Evaluate(float t, float r) const override;
    std::unique_ptr<ParameterDistribution> Clone() const override;
    int GetType() const override { return CONSTANT_CURVE; }
    int Serialize(Serializer& serializer) override;

    int FindPoint(float x, float y, float tolX, float tolY) const override;
    int HitTest(float x, float y, float tolA, float tolB, float* outX, float* outY, float* outY1) const override;
    int RemovePoint(int index) override;
    int AddPoint(float x, float y0, float y1) override;
    int MovePoint(int index, float dx, float dy) override;
    int GetPoint(int index, float* outX, float* outY) const override;
    int GetPointCount() const override { return static_cast<int>(points.size()); }
    void GetPoints(std::vector<PointTriple>& out, const std::vector<int>* selection) const override;
    int AddPoints(const std::vector<PointTriple>& list) override;

    // The curve at t, without the virtual call.
    float At(float t) const;

    std::vector<Point> points;  // sorted by x
};

class ParameterDistributionUniformCurve final : public ParameterDistribution {
public:
    struct Point {
        float x;
        float y0;
        float y1;
    };

    ParameterDistributionUniformCurve() : ParameterDistribution(UNIFORM_CURVE) {}
    float Evaluate(float t, float r) const override;
    std::unique_ptr<ParameterDistribution> Clone() const override;
    int GetType() const override { return UNIFORM_CURVE; }
    int Serialize(Serializer& serializer) override;

    // Handles: index i is (x_i, y0_i), index n + i is (x_i, y1_i).
    int FindPoint(float x, float y, float tolX, float tolY) const override;
    int HitTest(float x, float y, float tolA, float tolB, float* outX, float* outY, float* outY1) const override;
    int RemovePoint(int index) override;
    int AddPoint(float x, float y0, float y1) override;
    int MovePoint(int index, float dx, float dy) override;
    int GetPoint(int index, float* outX, float* outY) const override;
    int GetPointCount() const override { return 2 * static_cast<int>(points.size()); }
    void GetPoints(std::vector<PointTriple>& out, const std::vector<int>* selection) const override;
    int AddPoints(const std::vector<PointTriple>& list) override;

    std::vector<Point> points;  // sorted by x
};

class ParameterDistributionConstantString final : public ParameterDistribution {
public:
    explicit ParameterDistributionConstantString(std::string text = std::string())
        : ParameterDistribution(CONSTANT_STRING), text(std::move(text)) {}
    std::string ToString() const override { return text; }
    int SetFromString(const std::string& value) override {
        text = value;
        return 0;
    }
    float Evaluate(float, float) const override { return 0.0f; }
    std::unique_ptr<ParameterDistribution> Clone() const override;
    int GetType() const override { return CONSTANT_STRING; }
    int Serialize(Serializer& serializer) override;

    std::string text;
};

class ParameterDistributionConstantEnum final : public ParameterDistribution {
public:
    ParameterDistributionConstantEnum(NameId enumeration = Names::Empty, std::int32_t index = 0)
        : ParameterDistribution(CONSTANT_ENUM), enumeration(enumeration), index(index) {}
    // The name of the value at the index; the empty text when the enumeration is not registered (as data
    // of the oldest file version leaves it) or the index lies outside its values.
    std::string ToString() const override;
    NameId GetNameId() const override;
    // Index of the named value in the enumeration, 0 when it names none; always returns 0.
    int SetFromString(const std::string& value) override;
    float Evaluate(float, float) const override { return static_cast<float>(index); }
    std::unique_ptr<ParameterDistribution> Clone() const override;
    int GetType() const override { return CONSTANT_ENUM; }
    int Serialize(Serializer& serializer) override;

    NameId enumeration;
    std::int32_t index;
};

// A new distribution of the kind with its empty value (Constant 0, empty curve, Uniform 0..0, empty band,
// empty text, enumeration 0 at index 0); null for an unknown kind code.
std::unique_ptr<ParameterDistribution> MakeDistribution(int kind);

}  // namespace Particle

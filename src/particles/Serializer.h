#pragma once

// Bidirectional serialization of the particle classes. Each class has one Serialize(Serializer&) that
// writes when the serializer writes and reads when it reads, so the writer and the reader of particle
// files never disagree. Every record ends with a boundary byte: END (0xED) closes it, EXT (0xC0) says that
// fields appended by a later version follow.
//
// Reading is bounded: a length or count that the remaining bytes cannot hold, or a read past the end,
// marks the serializer failed. A failed serializer reads nothing more (every later read copies nothing and
// leaves its destination as it was), and the record readers stop their loops and refuse what they read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Serializer {
public:
    static constexpr std::uint32_t kHeaderMagic = 0x60D6435Du;
    // The Query tag that names the particle manager.
    static constexpr std::uint32_t kManagerTag = 0xFA57F00Du;
    static constexpr std::uint8_t kEnd = 0xED;
    static constexpr std::uint8_t kExtension = 0xC0;
    // The version this program writes; version 0 files predate the container header.
    static constexpr std::uint32_t kCurrentVersion = 2;

    Serializer() = default;
    virtual ~Serializer() = default;
    Serializer(const Serializer&) = delete;
    Serializer& operator=(const Serializer&) = delete;

    virtual void SetSwap(bool swap) { swap_ = swap; }
    virtual bool GetSwap() const { return swap_; }
    virtual void WriteHeader();
    // A buffer that does not start with the header magic is read from where it started as a version-0
    // record.
    virtual void ReadHeader();
    virtual std::uint32_t GetVersion() const { return version_; }
    virtual void SetVersion(std::uint32_t version) { version_ = version; }
    // A format error; the base drops it and reading goes on.
    virtual void Error(const char* message);
    // 0 and the object in out when the serializer knows what the tag names, else -1.
    virtual int Query(std::uint32_t tag, void** out);
    virtual bool IsWriting() const = 0;
    // 0 on success, -1 (and nothing copied) on failure.
    virtual int ReadBytes(void* destination, std::size_t count) = 0;
    virtual int WriteBytes(const void* source, std::size_t count) = 0;
    // Sets the position and returns the previous one.
    virtual std::size_t Seek(std::size_t position) = 0;
    virtual std::size_t Tell() const = 0;
    // Bytes left to read from the position; what bounds every length and count read.
    virtual std::size_t Remaining() const = 0;

    // A 32-bit length, then that many bytes, no terminator.
    void String(std::string& text);
    // One byte: 1 for true, 0 for false; any non-zero byte reads as true.
    void Bool(bool& value);
    void Byte(std::uint8_t& value);
    // A row-major 4x4 matrix, stored column by column.
    void Matrix(float* m);
    void Vector4(float* v) { Floats(v, 4); }
    void Vector3(float* v) { Floats(v, 3); }
    void Vector2(float* v) { Floats(v, 2); }
    void UInt16(std::uint16_t& value);
    void Int16(std::int16_t& value);
    void UInt32(std::uint32_t& value);
    void Float(float& value);
    void Int32(std::int32_t& value);
    void Bytes(void* data, std::size_t count);
    // Writes END when end is true, EXT when false, and returns false. Reading returns true for END (and,
    // after reporting "Missing boundary", for any byte that is neither), false for EXT.
    bool Boundary(bool end);

    // A count of items each at least minItemBytes long: written as is; when read, a count the remaining
    // bytes cannot hold fails the serializer and gives 0.
    std::uint32_t Count(std::uint32_t count, std::size_t minItemBytes);

    // True once a read ran past the end or met a length the data cannot hold.
    bool Failed() const { return failed_; }
    void Fail() { failed_ = true; }

private:
    void Floats(float* v, int n);
    void Word(std::uint8_t* littleEndian, std::size_t size);

    std::uint32_t version_ = kCurrentVersion;
    bool swap_ = false;
    bool failed_ = false;
};

// Serializes over a byte array that the caller owns and that outlives the serializer.
class BufferSerializer : public Serializer {
public:
    // Attached for reading.
    explicit BufferSerializer(std::vector<std::uint8_t>& buffer, bool writing = false)
        : buffer_(&buffer), writing_(writing) {}

    // Attaches another buffer for reading from its start.
    void Attach(std::vector<std::uint8_t>& buffer);

    bool IsWriting() const override { return writing_; }
    int ReadBytes(void* destination, std::size_t count) override;
    int WriteBytes(const void* source, std::size_t count) override;
    std::size_t Seek(std::size_t position) override;
    std::size_t Tell() const override { return position_; }
    std::size_t Remaining() const override;

private:
    std::vector<std::uint8_t>* buffer_;
    std::size_t position_ = 0;
    bool writing_;
};

// Whole-file helpers. WriteBufferToFile: 0, -1 when the file cannot be opened, -2 when the write fails.
// ReadFileToBuffer: 0 when every byte was read, -1 when the file cannot be opened, -2 otherwise.
int WriteBufferToFile(const char* path, const std::vector<std::uint8_t>& buffer);
int ReadFileToBuffer(std::vector<std::uint8_t>& buffer, const char* path);

namespace Particle {

class Manager;

// A buffer serializer that also carries the particle manager, which modifier entries ask for (by the tag
// kManagerTag) to find their prototypes by name while reading.
class ManagerBufferSerializer : public BufferSerializer {
public:
    ManagerBufferSerializer(std::vector<std::uint8_t>& buffer, Manager* manager, bool writing = false)
        : BufferSerializer(buffer, writing), manager_(manager) {}

    int Query(std::uint32_t tag, void** out) override;

private:
    Manager* manager_;
};

}  // namespace Particle

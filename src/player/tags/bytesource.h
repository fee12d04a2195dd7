#pragma once
// Random-access byte input for the readers: a file opened read-only, or a memory buffer
// (used by the fuzz targets and by callers that already hold the bytes).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orva3::tags {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual int64_t size() const = 0;
    // Reads up to n bytes at offset; returns how many were read (0 past the end or on error).
    virtual size_t readAt(int64_t offset, void *buffer, size_t n) const = 0;

    // Reads exactly n bytes or fails.
    bool readExact(int64_t offset, void *buffer, size_t n) const { return readAt(offset, buffer, n) == n; }
    // Reads up to n bytes into a vector sized to what was read.
    std::vector<uint8_t> readBlock(int64_t offset, size_t n) const;
};

class FileSource final : public ByteSource {
public:
    explicit FileSource(const std::string &path);
    ~FileSource() override;
    FileSource(const FileSource &) = delete;
    FileSource &operator=(const FileSource &) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int64_t size() const override { return size_; }
    size_t readAt(int64_t offset, void *buffer, size_t n) const override;

private:
    int fd_ = -1;
    int64_t size_ = 0;
};

class MemorySource final : public ByteSource {
public:
    MemorySource(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    int64_t size() const override { return static_cast<int64_t>(size_); }
    size_t readAt(int64_t offset, void *buffer, size_t n) const override;

private:
    const uint8_t *data_;
    size_t size_;
};

} // namespace orva3::tags

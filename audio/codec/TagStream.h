#pragma once

#include <cstdint>

#include <tiostream.h>

class OutputFile;
class SourceFile;

// TagLib reads and writes through these, on the two files the worker was
// handed, never by a name. A read never gives more than the file holds,
// whatever size a tag claims.

// The source, read only. It reads at its own position, so the sound's reader
// on the same file is not moved.
class SourceTagStream final : public TagLib::IOStream
{
public:
    explicit SourceTagStream(const SourceFile& file) : m_file(file) {}

    TagLib::FileName name() const override { return ""; }
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return true; }
    void seek(long offset, Position from) override;
    long tell() const override { return static_cast<long>(m_position); }
    long length() override;
    void truncate(long) override {}

private:
    const SourceFile& m_file;
    std::int64_t m_position = 0;
};

// The finished output, read and written; it remembers a change that did not
// go in whole (a short write or read, a move or cut that failed), so that the
// result is not published. Bytes inserted or removed move the rest of the
// file along in blocks (a new Ogg comment may take fewer pages than the one
// libsndfile wrote, and the file is cut shorter).
class OutputTagStream final : public TagLib::IOStream
{
public:
    // Starts at the beginning, wherever the file's last writer left it.
    explicit OutputTagStream(OutputFile& file);

    TagLib::FileName name() const override { return ""; }
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector& data) override;
    void insert(const TagLib::ByteVector& data, unsigned long start, unsigned long replace) override;
    void removeBlock(unsigned long start, unsigned long length) override;
    bool readOnly() const override { return false; }
    bool isOpen() const override { return true; }
    void seek(long offset, Position from) override;
    long tell() const override;
    long length() override;
    void truncate(long length) override;

    // Whether every change went in.
    bool Failed() const { return m_failed; }

private:
    bool MoveTail(std::int64_t from, std::int64_t to);

    OutputFile& m_file;
    bool m_failed = false;
};

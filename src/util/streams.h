// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_STREAMS_H
#define VESTRALON_STREAMS_H

// Sources and sinks of the serialization framework (serialize.h):
//   CVectorWriter  writes into a caller's byte vector (outgoing message payloads)
//   CDataStream    memory buffer, reads and writes, wiped when freed
//   CAutoFile      an owned stdio file, reads and writes
//   CBufferedFile  an owned stdio file read through a ring buffer that allows
//                  stepping back (block file import)
// Every failure throws stream_failure with a fixed text; callers catch
// std::ios_base::failure (or std::exception) and report what(). No stream has
// a lock: each is used by one thread at a time.

#include <support/allocators/zeroafterfree.h>
#include <util/serialize.h>
#include <util/streamfailure.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

/** Serializes values into a caller's byte vector starting at a position,
 * overwriting what is there and appending the rest. It must not outlive the
 * vector. Invariant: the position never exceeds the vector's size. */
class CVectorWriter
{
public:
    CVectorWriter(int nTypeIn, int nVersionIn, std::vector<unsigned char>& vchDataIn, size_t nPosIn)
        : nType(nTypeIn), nVersion(nVersionIn), vchData(vchDataIn), nPos(nPosIn)
    {
        assert(nPos <= vchData.size());
    }

    /** Also serializes args, in order, at once. */
    template <typename... Args>
    CVectorWriter(int nTypeIn, int nVersionIn, std::vector<unsigned char>& vchDataIn, size_t nPosIn, Args&&... args)
        : CVectorWriter(nTypeIn, nVersionIn, vchDataIn, nPosIn)
    {
        ::SerializeMany(*this, std::forward<Args>(args)...);
    }

    void write(const char* pch, size_t nSize)
    {
        assert(nPos <= vchData.size());
        const size_t nOverwrite = std::min(nSize, vchData.size() - nPos);
        if (nOverwrite) std::memcpy(vchData.data() + nPos, pch, nOverwrite);
        if (nOverwrite < nSize) {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(pch);
            vchData.insert(vchData.end(), p + nOverwrite, p + nSize);
        }
        nPos += nSize;
    }

    template <typename T>
    CVectorWriter& operator<<(const T& obj)
    {
        ::Serialize(*this, obj);
        return *this;
    }

    int GetVersion() const { return nVersion; }
    int GetType() const { return nType; }

private:
    const int nType;
    const int nVersion;
    std::vector<unsigned char>& vchData;
    size_t nPos;
};

/** An in-memory stream: written bytes are appended to a buffer and reads
 * consume them from a read position. The buffer uses zero_after_free_allocator,
 * so every block it gives back (on growth or destruction) is wiped first.
 *
 * Reading never moves the unread bytes; a read that consumes the last unread
 * byte empties the buffer in place (capacity kept) and resets the position,
 * so a stream read to the end starts over when written again. A failed read
 * copies nothing and leaves the position unchanged. */
class CDataStream
{
public:
    typedef std::vector<char, zero_after_free_allocator<char>> vector_type;
    typedef vector_type::allocator_type allocator_type;
    typedef vector_type::size_type size_type;
    typedef vector_type::difference_type difference_type;
    typedef vector_type::reference reference;
    typedef vector_type::const_reference const_reference;
    typedef vector_type::value_type value_type;
    typedef vector_type::iterator iterator;
    typedef vector_type::const_iterator const_iterator;
    typedef vector_type::reverse_iterator reverse_iterator;

    CDataStream(int nTypeIn, int nVersionIn) : nReadPos(0), nType(nTypeIn), nVersion(nVersionIn) {}

    CDataStream(const char* pbegin, const char* pend, int nTypeIn, int nVersionIn)
        : nReadPos(0), nType(nTypeIn), nVersion(nVersionIn)
    {
        write(pbegin, size_t(pend - pbegin));
    }

    CDataStream(const unsigned char* pbegin, const unsigned char* pend, int nTypeIn, int nVersionIn)
        : CDataStream(reinterpret_cast<const char*>(pbegin), reinterpret_cast<const char*>(pend), nTypeIn, nVersionIn) {}

    CDataStream(const_iterator pbegin, const_iterator pend, int nTypeIn, int nVersionIn)
        : nReadPos(0), nType(nTypeIn), nVersion(nVersionIn)
    {
        if (pbegin != pend) write(&*pbegin, size_t(pend - pbegin));
    }

    CDataStream(const vector_type& vchIn, int nTypeIn, int nVersionIn)
        : CDataStream(vchIn.data(), vchIn.data() + vchIn.size(), nTypeIn, nVersionIn) {}

    CDataStream(const std::vector<char>& vchIn, int nTypeIn, int nVersionIn)
        : CDataStream(vchIn.data(), vchIn.data() + vchIn.size(), nTypeIn, nVersionIn) {}

    CDataStream(const std::vector<unsigned char>& vchIn, int nTypeIn, int nVersionIn)
        : CDataStream(vchIn.data(), vchIn.data() + vchIn.size(), nTypeIn, nVersionIn) {}

    /** An empty stream into which args are serialized, in order. */
    template <typename... Args>
    CDataStream(int nTypeIn, int nVersionIn, Args&&... args) : nReadPos(0), nType(nTypeIn), nVersion(nVersionIn)
    {
        ::SerializeMany(*this, std::forward<Args>(args)...);
    }

    /** Appends the unread bytes of b. */
    CDataStream& operator+=(const CDataStream& b)
    {
        if (&b == this) {
            const vector_type copy(b.begin(), b.end());
            write(copy.data(), copy.size());
        } else {
            write(b.data(), b.size());
        }
        return *this;
    }

    friend CDataStream operator+(const CDataStream& a, const CDataStream& b)
    {
        CDataStream ret = a;
        ret += b;
        return ret;
    }

    /** The unread bytes as a string. */
    std::string str() const { return std::string(begin(), end()); }

    // The unread bytes, as a container.
    const_iterator begin() const { return vch.begin() + difference_type(nReadPos); }
    iterator begin() { return vch.begin() + difference_type(nReadPos); }
    const_iterator end() const { return vch.end(); }
    iterator end() { return vch.end(); }
    size_type size() const { return vch.size() - nReadPos; }
    bool empty() const { return vch.size() == nReadPos; }
    void resize(size_type n, value_type c = 0) { vch.resize(n + nReadPos, c); }
    /** Makes room for n bytes beyond the read position. */
    void reserve(size_type n) { vch.reserve(n + nReadPos); }
    const_reference operator[](size_type pos) const { return vch[pos + nReadPos]; }
    reference operator[](size_type pos) { return vch[pos + nReadPos]; }
    void clear()
    {
        vch.clear();
        nReadPos = 0;
    }
    value_type* data() { return vch.data() + nReadPos; }
    const value_type* data() const { return vch.data() + nReadPos; }

    bool eof() const { return size() == 0; }
    int in_avail() const { return int(size()); }

    void SetType(int n) { nType = n; }
    int GetType() const { return nType; }
    /** Peer messages are read with the version agreed with their sender. */
    void SetVersion(int n) { nVersion = n; }
    int GetVersion() const { return nVersion; }

    /** Copies the next nSize unread bytes out, or throws
     * "CDataStream::read(): end of data" without moving anything. */
    void read(char* pch, size_t nSize)
    {
        // Compared as a remaining count, in size_t, so no position
        // arithmetic can wrap and copy out of bounds.
        if (nSize > vch.size() - nReadPos) throw stream_failure("CDataStream::read(): end of data");
        if (nSize) std::memcpy(pch, vch.data() + nReadPos, nSize);
        Advance(nSize);
    }

    /** Skips nSize unread bytes ("CDataStream::ignore(): nSize negative",
     * "CDataStream::ignore(): end of data"). */
    void ignore(int nSize)
    {
        if (nSize < 0) throw stream_failure("CDataStream::ignore(): nSize negative");
        if (size_t(nSize) > vch.size() - nReadPos) throw stream_failure("CDataStream::ignore(): end of data");
        Advance(size_t(nSize));
    }

    void write(const char* pch, size_t nSize)
    {
        if (nSize == 0) return;
        // Grow then copy as one block: a range insert through the wiping
        // allocator would construct the bytes one at a time.
        const size_t nOld = vch.size();
        vch.resize(nOld + nSize);
        std::memcpy(vch.data() + nOld, pch, nSize);
    }

    /** Written into another stream, a memory stream gives every byte of its
     * buffer from the start, with no length (the address and ban files are
     * assembled this way). */
    template <typename Stream>
    void Serialize(Stream& s) const
    {
        if (!vch.empty()) s.write(vch.data(), vch.size());
    }

    template <typename T>
    CDataStream& operator<<(const T& obj)
    {
        ::Serialize(*this, obj);
        return *this;
    }

    template <typename T>
    CDataStream& operator>>(T&& obj)
    {
        ::Unserialize(*this, obj);
        return *this;
    }

    /** XORs the buffer, from its start, with the key repeated; an empty key
     * changes nothing. Used on whole values (read position 0) to obfuscate
     * what the databases store. */
    void Xor(const std::vector<unsigned char>& key)
    {
        if (key.empty()) return;
        for (size_type i = 0, j = 0; i != size(); i++) {
            vch[i] ^= char(key[j++]);
            if (j == key.size()) j = 0;
        }
    }

private:
    void Advance(size_t nSize)
    {
        const size_t nReadPosNext = nReadPos + nSize;
        if (nReadPosNext == vch.size()) {
            nReadPos = 0;
            vch.clear();
        } else {
            nReadPos = nReadPosNext;
        }
    }

    vector_type vch;
    size_t nReadPos;
    int nType;
    int nVersion;
};

/** A stdio file that the stream owns and closes on destruction. It may hold
 * no file (IsNull): callers test that right after opening and report their
 * own error. Never copied. */
class CAutoFile
{
public:
    CAutoFile(FILE* filenew, int nTypeIn, int nVersionIn) : nType(nTypeIn), nVersion(nVersionIn), file(filenew) {}
    ~CAutoFile() { fclose(); }

    CAutoFile(const CAutoFile&) = delete;
    CAutoFile& operator=(const CAutoFile&) = delete;

    /** Closes the file now; the stream then holds none. */
    void fclose()
    {
        if (file) {
            ::fclose(file);
            file = nullptr;
        }
    }

    /** Gives up ownership: the caller must close the returned file. */
    FILE* release()
    {
        FILE* ret = file;
        file = nullptr;
        return ret;
    }

    /** The file, still owned by the stream (for flushing it to disk). */
    FILE* Get() const { return file; }
    bool IsNull() const { return file == nullptr; }

    int GetType() const { return nType; }
    int GetVersion() const { return nVersion; }

    void read(char* pch, size_t nSize)
    {
        if (!file) throw stream_failure("CAutoFile::read: file handle is NULL");
        if (fread(pch, 1, nSize, file) != nSize) {
            throw stream_failure(feof(file) ? "CAutoFile::read: end of file" : "CAutoFile::read: fread failed");
        }
    }

    /** Skips nSize bytes by reading them through a small local buffer. */
    void ignore(size_t nSize)
    {
        if (!file) throw stream_failure("CAutoFile::ignore: file handle is NULL");
        char data[4096];
        while (nSize > 0) {
            const size_t nNow = std::min<size_t>(nSize, sizeof(data));
            if (fread(data, 1, nNow, file) != nNow) {
                throw stream_failure(feof(file) ? "CAutoFile::ignore: end of file" : "CAutoFile::read: fread failed");
            }
            nSize -= nNow;
        }
    }

    void write(const char* pch, size_t nSize)
    {
        if (!file) throw stream_failure("CAutoFile::write: file handle is NULL");
        if (fwrite(pch, 1, nSize, file) != nSize) throw stream_failure("CAutoFile::write: write failed");
    }

    template <typename T>
    CAutoFile& operator<<(const T& obj)
    {
        if (!file) throw stream_failure("CAutoFile::operator<<: file handle is NULL");
        ::Serialize(*this, obj);
        return *this;
    }

    template <typename T>
    CAutoFile& operator>>(T&& obj)
    {
        if (!file) throw stream_failure("CAutoFile::operator>>: file handle is NULL");
        ::Unserialize(*this, obj);
        return *this;
    }

private:
    const int nType;
    const int nVersion;
    FILE* file;
};

/** Reads an owned stdio file through a ring buffer of fixed size, keeping
 * the last nRewind bytes before the read position so the reader can step
 * back (SetPos) while searching a block file. File byte p (counted from
 * where the stream started) lives at index p % buffer size. Reads can be
 * bounded by a limit (SetLimit). Reading only; never copied. */
class CBufferedFile
{
public:
    /** Takes ownership of fileIn. The rewind size must be smaller than the
     * buffer size. */
    CBufferedFile(FILE* fileIn, uint64_t nBufSize, uint64_t nRewindIn, int nTypeIn, int nVersionIn)
        : nType(nTypeIn), nVersion(nVersionIn), src(fileIn), nSrcPos(0), nReadPos(0),
          nReadLimit(std::numeric_limits<uint64_t>::max()), nRewind(nRewindIn), vchBuf(nBufSize, 0)
    {
        if (nRewind >= vchBuf.size()) {
            if (src) ::fclose(src);
            src = nullptr;
            throw stream_failure("Rewind limit must be less than buffer size");
        }
    }

    ~CBufferedFile() { fclose(); }

    CBufferedFile(const CBufferedFile&) = delete;
    CBufferedFile& operator=(const CBufferedFile&) = delete;

    int GetVersion() const { return nVersion; }
    int GetType() const { return nType; }

    void fclose()
    {
        if (src) {
            ::fclose(src);
            src = nullptr;
        }
    }

    /** No unread buffered byte is left and the file is at its end. */
    bool eof() const { return nReadPos == nSrcPos && (!src || feof(src)); }

    void read(char* pch, size_t nSize)
    {
        if (nReadPos > nReadLimit || nSize > nReadLimit - nReadPos) throw stream_failure("Read attempted past buffer limit");
        if (nSize > vchBuf.size() - nRewind) throw stream_failure("Read larger than buffer size");
        while (nSize > 0) {
            if (nReadPos == nSrcPos) Fill();
            const size_t pos = size_t(nReadPos % vchBuf.size());
            size_t nNow = nSize;
            if (nNow + pos > vchBuf.size()) nNow = vchBuf.size() - pos;
            if (nNow + nReadPos > nSrcPos) nNow = size_t(nSrcPos - nReadPos);
            std::memcpy(pch, &vchBuf[pos], nNow);
            nReadPos += nNow;
            pch += nNow;
            nSize -= nNow;
        }
    }

    uint64_t GetPos() const { return nReadPos; }

    /** Moves the read position to nPos when that byte is still in the rewind
     * window or already read from the file. Otherwise clamps to the nearest
     * such position and returns false. */
    bool SetPos(uint64_t nPos)
    {
        if (nPos > nSrcPos) {
            nReadPos = nSrcPos;
            return false;
        }
        if (nPos + nRewind < nSrcPos) {
            nReadPos = nSrcPos - nRewind;
            return false;
        }
        nReadPos = nPos;
        return true;
    }

    /** Bounds later reads to end at nPos; false (and no change) when nPos is
     * below the read position. */
    bool SetLimit(uint64_t nPos = std::numeric_limits<uint64_t>::max())
    {
        if (nPos < nReadPos) return false;
        nReadLimit = nPos;
        return true;
    }

    template <typename T>
    CBufferedFile& operator>>(T&& obj)
    {
        ::Unserialize(*this, obj);
        return *this;
    }

    /** Advances to the next byte equal to ch, reading the file as needed;
     * the byte itself stays unread. A file that ends first throws the
     * end-of-file failure of the refill. */
    void FindByte(char ch)
    {
        while (true) {
            if (nReadPos == nSrcPos) Fill();
            if (vchBuf[size_t(nReadPos % vchBuf.size())] == ch) break;
            nReadPos++;
        }
    }

private:
    // Reads more of the file into the ring, never over the rewind window.
    void Fill()
    {
        if (!src) throw stream_failure("CBufferedFile::Fill: fread failed");
        const size_t pos = size_t(nSrcPos % vchBuf.size());
        size_t readNow = vchBuf.size() - pos;
        const uint64_t nAvail = vchBuf.size() - (nSrcPos - nReadPos) - nRewind;
        if (nAvail < readNow) readNow = size_t(nAvail);
        if (readNow == 0) return;
        const size_t nBytes = fread(&vchBuf[pos], 1, readNow, src);
        if (nBytes == 0) {
            throw stream_failure(feof(src) ? "CBufferedFile::Fill: end of file" : "CBufferedFile::Fill: fread failed");
        }
        nSrcPos += nBytes;
    }

    const int nType;
    const int nVersion;
    FILE* src;
    uint64_t nSrcPos;    // bytes read from the file so far
    uint64_t nReadPos;   // bytes handed to the reader so far (<= nSrcPos)
    uint64_t nReadLimit; // no read may pass this position
    uint64_t nRewind;    // bytes before nReadPos kept for stepping back
    std::vector<char> vchBuf;
};

#endif // VESTRALON_STREAMS_H

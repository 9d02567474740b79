#pragma once

// Tiny files that make the installed decoders misbehave: a WAV on which
// libsndfile 1.2.0 never returns from sf_open, an XBM on which FreeImage 3.18
// never returns from its load, and a CUT file that crashes it. Each function
// returns the file's bytes; the file name each needs is noted with it. Only
// ever open them through the conversion worker.

#include <cstddef>
#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// Little-endian byte builders
// ---------------------------------------------------------------------------
namespace misbehaving_detail
{

inline void PutU8(std::string& s, std::uint8_t v)
{
    s.push_back(static_cast<char>(v));
}
inline void PutU16LE(std::string& s, std::uint16_t v)
{
    PutU8(s, v & 0xFF);
    PutU8(s, (v >> 8) & 0xFF);
}
inline void PutU32LE(std::string& s, std::uint32_t v)
{
    PutU16LE(s, v & 0xFFFF);
    PutU16LE(s, (v >> 16) & 0xFFFF);
}
inline void PutU16BE(std::string& s, std::uint16_t v)
{
    PutU8(s, (v >> 8) & 0xFF);
    PutU8(s, v & 0xFF);
}
inline void PutU32BE(std::string& s, std::uint32_t v)
{
    PutU16BE(s, (v >> 16) & 0xFFFF);
    PutU16BE(s, v & 0xFFFF);
}
// A four-character code, e.g. "RIFF" (exactly 4 chars, written as-is).
inline void PutFourCC(std::string& s, const char (&cc)[5])
{
    s.append(cc, 4);
}
inline void PutZeros(std::string& s, std::size_t n)
{
    s.append(n, '\0');
}
// Overwrite a little-endian u32 already in the buffer (used for sizes that
// are only known once the rest of the file has been built).
inline void PatchU32LE(std::string& s, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace misbehaving_detail

// ---------------------------------------------------------------------------
// 1. WAV that makes libsndfile 1.2.0's sf_open(path, SFM_READ, &info) loop
//    forever (Debian 12 libsndfile1 1.2.0-1+deb12u1).
//
// Where it loops: src/wavlike.c, wavlike_subchunk_parse(), which wav.c's
// wav_read_header() calls for every "LIST" chunk.  That function walks the
// sub-chunks of the LIST with a uint32_t byte counter `bytesread`:
//
//     while (bytesread < chunk_length) {
//         bytesread += read marker                    // +4
//         ... unknown marker -> default case:
//         bytesread += read 4-byte sub-chunk size     // +4   (now 8)
//         chunk_size += (chunk_size & 1);
//         if (bytesread + chunk_size > chunk_length)  // uint32 addition!
//             goto cleanup;                           // "too big"
//         bytesread += psf_binheader_readf (psf, "j", chunk_size);
//     }
//
// With sub-chunk size 0xFFFFFFF8 the bounds check wraps: 8 + 0xFFFFFFF8 == 0
// (mod 2^32), which is not > chunk_length, so the check passes.  The "j"
// (jump) handler in common.c stores the size_t argument in an `int count`,
// so 0xFFFFFFF8 becomes -8: the header cursor moves back 8 bytes, exactly to
// the start of the same sub-chunk, and bytesread goes back to 0.  The same
// 8 bytes are then parsed again from the in-memory header cache, forever.
// No file I/O happens in the loop, so the "end of file" checks in
// wav_read_header() are never reached; the process spins at 100% CPU.
//
// Any file name works: libsndfile recognises the file by its "RIFF....WAVE"
// signature (the extension is not looked at for SFM_READ with format 0).
// ---------------------------------------------------------------------------
inline std::string MakeLoopingWav()
{
    using namespace misbehaving_detail;
    std::string w;

    // RIFF header.  The RIFF size is patched at the end to be consistent.
    PutFourCC(w, "RIFF");
    const std::size_t riffSizeAt = w.size();
    PutU32LE(w, 0);
    PutFourCC(w, "WAVE");

    // An ordinary 'fmt ' chunk: PCM, mono, 8000 Hz, 16 bit (16 bytes).
    PutFourCC(w, "fmt ");
    PutU32LE(w, 16);
    PutU16LE(w, 1);     // wFormatTag = WAVE_FORMAT_PCM
    PutU16LE(w, 1);     // nChannels
    PutU32LE(w, 8000);  // nSamplesPerSec
    PutU32LE(w, 16000); // nAvgBytesPerSec
    PutU16LE(w, 2);     // nBlockAlign
    PutU16LE(w, 16);    // wBitsPerSample

    // The poisoned LIST chunk.  Its own size must be > 8 (otherwise a
    // different "weird length" path is taken) and fit inside the file.
    PutFourCC(w, "LIST");
    PutU32LE(w, 16);          // LIST chunk size: "INFO" + one 8-byte sub-chunk + 4
    PutFourCC(w, "INFO");     // list type; the parser just skips over it
    PutFourCC(w, "QUUX");     // unknown sub-chunk id -> default case
    PutU32LE(w, 0xFFFFFFF8u); // <-- THE BUG: size == -8 as int32; makes
                              //     bytesread + size wrap to 0 and the jump
                              //     go 8 bytes back to "QUUX", forever.
    PutZeros(w, 4);           // filler so the LIST body is really 16 bytes

    // A normal data chunk with a little silence, so the file looks like a
    // plain WAV to anything that does not parse LIST chunks.
    PutFourCC(w, "data");
    PutU32LE(w, 64);
    PutZeros(w, 64);

    PatchU32LE(w, riffSizeAt, static_cast<std::uint32_t>(w.size() - 8));
    return w;
}

// ---------------------------------------------------------------------------
// 2. XBM that makes FreeImage 3.18 loop forever in the full load
//
//
// Reached by signature: FreeImage_GetFileType() returns FIF_XBM (22) for any
// file whose first line starts with "#define", whatever its name/extension
// (verified with .xbm, .png and no extension).  The XBM plugin has no
// "no pixels" support, so FreeImage_FIFSupportsNoPixels(FIF_XBM) is false:
// the program skips the header-only load and goes straight to
// FreeImage_Load(fif, path, 0).
//
// Where it loops: PluginXBM.cpp, readXBMFile().  Its helper
//     static int readChar(io, handle) { BYTE c; io->read_proc(&c,1,1,handle); return c; }
// never reports end of file: it returns a BYTE (0..255), so the callers'
// `if (c1 == EOF)` checks (EOF == -1) can never be true; and at EOF
// read_proc leaves `c` unwritten, so readChar keeps returning the stale last
// byte of the file.  The "version 11" (static char) data loop
//     for (bytes = 0; bytes < raster_length; bytes++)
//         for (;;) { c1 = readChar(); if (c1 == EOF) return error;
//                    if (hex_table[c1] != 256) break; }   // skip to a digit
// therefore spins forever once the file ends with a non-hex character
// ('\n' here) before raster_length bytes have been read.  Here the header
// promises 16x16 pixels = 32 bytes of data but the file holds only 2.
// ---------------------------------------------------------------------------
inline std::string MakeHangingXbm()
{
    std::string x;
    x += "#define t_width 16\n";       // first line starts with "#define":
                                       // this is XBM's signature (Validate())
    x += "#define t_height 16\n";      // 16 rows * 2 bytes = 32 data bytes owed
    x += "static char t_bits[] = {\n"; // "version 11" declaration
    x += "0x00, 0x01,\n";              // only 2 of the 32 bytes, then EOF.
                                       // Last byte '\n' is not a hex digit, so
                                       // the stale-byte skip loop never ends.
    return x;
}

// ---------------------------------------------------------------------------
// 3. Dr. Halo CUT file that makes FreeImage 3.18 crash with SIGSEGV in the
//     full load (header-only load succeeds and reports 65535 x 520).
//
// NEEDS THE ".cut" EXTENSION: the CUT plugin's Validate() always returns
// FALSE, so FreeImage_GetFileType() gives FIF_UNKNOWN and only
// FreeImage_GetFIFFromFilename() finds FIF_CUT (21) from the extension.
// (Saved as .png it is simply rejected.)
//
// Why it crashes: PluginCUT.cpp, Load().  The RLE decoder starts at the top
// scan line, `bits = FreeImage_GetScanLine(dib, height - 1)`, and every
// run-count byte of 0 means "end of line": `bits -= pitch;` with no check
// against the start of the bitmap and without advancing the pixel counter
// `i`.  After `height` zero bytes `bits` points below the pixel buffer; the
// next run (count byte 0x81 = "repeat next byte 1 time") does
// `memset(bits + k, run, 1)` there.
//
// The bitmap is 65535 x 520 x 8 bit (pitch 65536, ~34 MB, well under the
// conversion's pixel budget).  Being larger than glibc's maximum mmap
// threshold (32 MiB) it is always a fresh mmap() placed at the bottom of the
// mmap area, so the rows below it are unmapped: the first write already
// faults.  A further 63 (line-down, write) steps walk 4 MB lower still, in
// case something happens to be mapped just below.  File size 1888 bytes.
// ---------------------------------------------------------------------------
inline std::string MakeCrashingCut()
{
    using namespace misbehaving_detail;
    const std::uint16_t width = 65535; // pitch = 65536 bytes per row
    const std::uint16_t height = 520;  // 65535*520*1 B ~ 34 MB (> 32 MiB)
    std::string c;
    // CUTHEADER (packed, little-endian): WORD width, WORD height, LONG dummy
    PutU16LE(c, width);
    PutU16LE(c, height);
    PutU32LE(c, 0);
    // "End of line" records: count byte 0, then two bytes the decoder reads
    // and ignores ("paint shop pro adds two useless bytes here").
    // Each one moves the write pointer one row (64 KiB) down; `height` of
    // them move it from the top row to just below the pixel buffer.
    auto lineDown = [&c] {
        PutU8(c, 0x00);
        PutU8(c, 0x00);
        PutU8(c, 0x00);
    };
    for (int row = 0; row < height; ++row)
        lineDown();
    // Now alternately write one byte (RLE run: count 0x81 -> 1 repeat of
    // 0xAA) and move further down.  The first write normally faults.
    for (int step = 0; step < 64; ++step)
    {
        lineDown();
        PutU8(c, 0x81); // high bit = run; length 1
        PutU8(c, 0xAA); // value to memset() outside the bitmap
    }
    return c;
}

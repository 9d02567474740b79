// Leaks inside the codec libraries that this binary cannot mend.
//
// libsndfile's Vorbis writer leaks part of the encoder's state when a write
// fails (a full disk), and libvorbisenc leaks a setup block for 6-channel
// streams; both show with a ten-line C program against libsndfile alone.
// Without this, LeakSanitizer would report them against the conversion.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbisenc.so\n"
           "leak:libvorbis.so\n"
           "leak:libogg.so\n";
}

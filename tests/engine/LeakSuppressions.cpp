// Leaks inside the codec libraries that this binary cannot mend.
//
// libsndfile's Vorbis writer leaks part of the encoder's state when a write
// fails (a full disk), and libvorbisenc leaks a setup block for 6-channel
// streams; both show with a ten-line C program against libsndfile alone.
// FreeImage's JPEG writer leaks its scanline buffer when a write fails: the
// library's error handler leaves the writer without freeing it. wxWidgets
// keeps a small block of logging state for each thread that logs (the thread
// that starts workers traces them) and never frees it. Without this,
// LeakSanitizer would report them against the conversion.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbisenc.so\n"
           "leak:libvorbis.so\n"
           "leak:libogg.so\n"
           "leak:FreeImage_SaveToHandle\n"
           "leak:wxLog::IsThreadLoggingEnabled\n";
}

// FreeImage is built without frame pointers: only the slow unwinder sees
// through it to FreeImage_SaveToHandle, so that the suppression above
// matches a writer's own buffers and never a bitmap the program leaks.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

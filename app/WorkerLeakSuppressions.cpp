// Leaks inside the codec libraries that the worker cannot mend, for builds
// with the sanitizers only: there a leak reported at exit fails the worker,
// and the program would take a conversion that ended well for a crash.
//
// libsndfile's Ogg reader leaks its Vorbis state when a stream's comment
// header is damaged (a lying length shows it with a ten-line C program
// against libsndfile alone), after which the worker has sent its outcome and
// only its exit would fail.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbis.so\n";
}

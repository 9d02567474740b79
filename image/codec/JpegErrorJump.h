#pragma once

#include <csetjmp>
#include <cstdio>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

// libjpeg reports a fatal error by calling error_exit, which must not
// return; it jumps back to the setjmp of the call into libjpeg that failed.
// Only libjpeg's own C frames lie between the two, and the frame of that
// setjmp holds nothing to destroy.
struct ErrorJump
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

inline void JumpOnError(j_common_ptr info)
{
    // FreeImage's loader reads past markers libjpeg does not know.
    if (info->err->msg_code == JERR_UNKNOWN_MARKER)
        return;
    std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1);
}

// Warnings (a truncated file, corrupt data that libjpeg mends) go nowhere:
// the worker has no one to tell.
inline void IgnoreMessage(j_common_ptr) {}

// Sets up `error` as the error manager of a libjpeg object yet to be created.
inline jpeg_error_mgr* JumpingErrors(ErrorJump& error)
{
    jpeg_error_mgr* manager = jpeg_std_error(&error.manager);
    manager->error_exit = JumpOnError;
    manager->output_message = IgnoreMessage;
    return manager;
}

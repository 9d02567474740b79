#pragma once

// The worker's last step before it reads a byte of a file: it gives up every
// right that decoding one source from the handle it was handed and encoding
// into the other does not need, so that a decoder subverted by a crafted file
// cannot read the user's files, write anywhere else, open a connection or
// start a program.
//
// Linux: no new privileges; a Landlock ruleset that handles every file system
// right the kernel knows and grants none (where the kernel has Landlock; a
// kernel without it keeps the rest); a seccomp filter that lets through only
// the calls that reading and writing open descriptors, memory, threads, time
// and the channel need; opening any file fails, and any other call (a socket,
// a new process, execve, ptrace, signals to other processes, ...) ends the
// worker with SIGSYS; and small limits on open files and file size. Where
// Landlock has scopes, no signal leaves the worker by any route. Descriptors
// take no owner and no signal (fcntl by command); no memory becomes
// executable; a call of another architecture ends the whole process.
// Builds with AddressSanitizer leave out Landlock and the seccomp filter: the
// sanitizer's reports and its leak check at exit read /proc/self/maps, and
// the leak check stops the process with ptrace.
//
// Windows: the program starts the worker with a restricted token at low
// integrity, in a job that allows it no child process and no use of the
// desktop; nothing is left for the worker to do itself.

namespace WorkerSide
{
// What the lockdown achieved, for traces and tests.
struct Lockdown
{
    bool noNewPrivileges = false;
    int landlockVersion = 0; // 0: the kernel has no Landlock
    // Landlock keeps signals (a descriptor owner's among them) and abstract
    // Unix sockets within the worker: from its sixth version on.
    bool signalsScoped = false;
    bool systemCallFilter = false;
    bool limits = false;
};

// Makes ahead what LockDown puts in force (on Linux the compiled system-call
// filter and the Landlock ruleset), so that a worker started ahead does this
// while it waits for its request, not while the user waits for the result.
// LockDown does it itself when it was not done.
void PrepareLockDown();

// Irreversible; call it once the libraries are initialised and the request
// and its handles have arrived.
Lockdown LockDown();
} // namespace WorkerSide

#pragma once
// The host's file, folder and process services (namespace `sys`), on POSIX.
//
// Names are 8-bit CString texts in the system's own form; a relative name is taken from the process's current
// directory, which setCurrentDirectory changes for the whole process (callers that change it must not run at
// the same time). Every other function is thread-safe. A name that is empty or holds an embedded NUL names
// nothing: every function fails on it. Failures are reported by the result; only remove (with report) and
// runProcess (the status of a failed program) send messages, through ms::.
#include "platform/mfc/CString.h"

#include <string>
#include <vector>

namespace sys {

// Whether something (a file or a folder) exists at the path; a symbolic link counts by what it points to.
// False when the path cannot be examined.
bool exists(const CString& path);

// Deletes the file `name` (never a folder); true when it was removed. With report, a failure also goes to
// ms::error as "Can not remove the file <name>".
bool remove(const CString& name, bool report);

// True when `path` names a folder (a link to a folder counts).
bool isDirectory(const CString& path);

// Makes `folder` the process's current directory (chdir); false when that fails (missing folder, no access).
bool setCurrentDirectory(const CString& folder);

// The absolute name of an existing file or folder with every link and "." or ".." resolved (realpath);
// the path as given when it cannot be resolved.
CString getLongPathName(const CString& path);

// Makes a fresh private folder "celloria-XXXXXX" (mkdtemp, mode 0700) inside `parent`, or, when parent is
// empty, inside $TMPDIR when that names an absolute folder, else /tmp. On success `path` receives the
// folder's absolute name and the result is true; otherwise path is left as it was.
bool findUniqueTempPath(CString& path, const CString& parent = CString());

// The argument vector of a command line: blanks (spaces, tabs) separate arguments, double quotes group
// blanks into one argument and are removed ("" gives an empty argument), nothing else is special:
// no variable, wildcard, backslash or ';' has a meaning.
std::vector<std::string> splitCommandLine(const CString& commandLine);

// Starts a program and waits for its end. Never through a shell: the command line is split by
// splitCommandLine; its first argument names the program (searched in PATH when it holds no "/"), unless
// `application` is not empty, which then names the program in its place. The program runs in its own
// process group, in `folder` (empty: the current directory), with stdin from /dev/null and stdout and
// stderr into one pipe, of which the last 4 KB are kept (in *output when given). The system ends the program
// (SIGKILL) when the thread that started it ends, so a host killed outright leaves no program running on. While
// waiting it calls ms::progressWorking and polls ms::isCancelRequested every 50 ms; on cancel the group receives
// SIGTERM, SIGKILL after 2 s, is reaped, and the result is false. `wait` and `windowFlag` are the host's switches
// (a run always waits here; there is no window) and are ignored.
// Results: true only for exit status 0. *started tells whether the program could be executed (false: a
// missing or not executable program or folder, a NUL in the command line, or a cancel requested before the
// start). A non-zero exit
// status or a death by signal gives false with *started true and logs the status and the kept output
// (ms::messageLog); so does a program whose status was lost (collected elsewhere, as when the process ignores
// SIGCHLD): it is not known to have succeeded. *exitCode receives the exit status, 128 + the signal number
// after a death by signal, or -1 when nothing ran, the run was cancelled or the status was lost.
bool runProcess(const CString& application, const CString& commandLine, bool wait, bool windowFlag, bool* started,
                const CString& folder, int* exitCode = nullptr, CString* output = nullptr);

}  // namespace sys

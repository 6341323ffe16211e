// The kit's working folder, program runs, file opening with uniform messages and debug-file checks.
#include "celloria/geostat/GeoEASKit.h"

#include "host/base/MemorySavers.h"
#include "host/util/ApplicationFolder.h"
#include "host/util/Files.h"
#include "host/util/Messages.h"
#include "host/util/Path.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"

#include <unistd.h>

CString GeoEASKit::temp_dir_;


GeoEASKit::~GeoEASKit() {
    setDefaultDirectory();
    releaseMadeFolder();
}

void GeoEASKit::releaseMadeFolder() {
    if (madeFolder_.IsEmpty()) return;
    // Only an empty folder goes: files still in it may be wanted (or removed by their owner later). The log
    // names the folder only when it stays, so that it never points at a folder that is gone.
    if (::rmdir(madeFolder_.GetString()) != 0 && sys::isDirectory(madeFolder_))
        ms::messageLog("The files of the run for zone " + zone_ + " are in " + madeFolder_);
    madeFolder_.Empty();
}

void GeoEASKit::setTempDir(const CString& folder) { temp_dir_ = folder; }

void GeoEASKit::setDefaultDirectory() { sys::setCurrentDirectory(sys::getAppFolder()); }

bool GeoEASKit::setWorkingDirectory(const CString& folder) {
    if (folder.IsEmpty()) return ms::error("The directory for loading/saving the files is empty", false);
    // The absolute name is kept, so that the folder handed to programs and shown in reports does not
    // depend on the current directory, which this call changes.
    const CString absolute = sys::getLongPathName(folder);
    if (!sys::setCurrentDirectory(folder))
        return ms::error("Can not set the directory for loading/saving the files", false);
    workingDirectory_ = absolute;
    workParent_ = absolute;
    parentIsTemp_ = false;
    return true;
}

bool GeoEASKit::setMadeFolder(const CString& folder, bool inTemp) {
    releaseMadeFolder();
    madeFolder_ = folder;
    if (!setWorkingDirectory(folder)) return false;
    // The folder was made for the run: the user acts on the one that holds it.
    const int slash = folder.ReverseFind('/');
    if (slash > 0) workParent_ = folder.Left(slash);
    if (slash == 0) workParent_ = "/";
    parentIsTemp_ = inTemp;
    return true;
}

bool GeoEASKit::setTmpDirectory() {
    // Every run gets a fresh private folder, inside the preferred temporary folder when that exists, so that
    // files of earlier runs (or planted ones) are never read as this run's.
    CString parent;
    if (!temp_dir_.IsEmpty() && sys::isDirectory(path::removeTrailingDirectorySeparator(temp_dir_)))
        parent = path::removeTrailingDirectorySeparator(temp_dir_);
    CString folder;
    bool made = sys::findUniqueTempPath(folder, parent);
    bool inTemp = parent.IsEmpty();
    if (!made && !parent.IsEmpty()) made = inTemp = sys::findUniqueTempPath(folder, CString());
    if (!made) return ms::error("Can not find temporary directory for loading/saving the files", false);
    return setMadeFolder(folder, inTemp);
}

bool GeoEASKit::setRunDirectory(const CString& parent) {
    if (parent.IsEmpty()) return ms::error("The directory for loading/saving the files is empty", false);
    CString folder;
    if (!sys::findUniqueTempPath(folder, path::removeTrailingDirectorySeparator(parent)))
        return ms::error("Can not set the directory for loading/saving the files", false);
    return setMadeFolder(folder, false);
}

bool GeoEASKit::runUserProcess(const CString& program, const CString& arguments, bool flag) {
    memorySavers::saveMemory();
    const CString commandLine = "\"" + program + "\" " + arguments;
    bool started = false;
    int exitCode = -1;
    if (sys::runProcess(CString(), commandLine, true, flag, &started, workingDirectory_, &exitCode)) return true;
    if (ms::isCancelRequested()) return false;
    // A program that started but failed (its status is in the message log) must not have its result, or an
    // earlier run's, read as success.
    if (started) return ms::error("Error in running the " + program + " program for zone " + zone_, false);
    return ms::error(
        "Can not find the " + program + " program.\n" + "It must be installed at the same location as Tarvik.exe",
        false);
}

bool GeoEASKit::runGsLib(const CString& program, const CString& arguments, bool flag) {
    const CString folder = path::makePath(sys::getAppFolder(), "GsLib");
    return runUserProcess(path::makePath(folder, program), arguments, flag);
}


bool GeoEASKit::loadDbg(const CString& name, CString& text, int maxLength, int* errors, int* warnings) {
    text = "";
    if (errors) *errors = 0;
    if (warnings) *warnings = 0;
    CStdioFile file;
    if (!openForLoad(file, name, false)) return false;
    try {
        CString line;
        while (file.ReadString(line)) {
            if (text.GetLength() < maxLength) text += line + "\n";
            if (errors && line.Find("ERROR") >= 0) ++*errors;
            if (warnings && line.Find("WARNING") >= 0) ++*warnings;
            if (!errors && !warnings && text.GetLength() >= maxLength) break;
        }
    } catch (CFileException* e) {
        e->Delete();
        return false;
    }
    return true;
}


bool GeoEASKit::checkDbgFile(const CString& debugFile, CString title, CString remarks, bool* ignoreWarnings,
                             bool* ignoreErrors) {
    static bool ownIgnoreWarnings = false;
    static bool ownIgnoreErrors = false;
    if (!ignoreWarnings) ignoreWarnings = &ownIgnoreWarnings;
    if (!ignoreErrors) ignoreErrors = &ownIgnoreErrors;
    if (remarks.IsEmpty()) return true;
    if (*ignoreWarnings && *ignoreErrors) return true;

    CString text;
    int errors = 0;
    int warnings = 0;
    if (!loadDbg(debugFile, text, 10000, &errors, &warnings)) return true;
    const bool askErrors = errors > 0 && !*ignoreErrors;
    const bool askWarnings = warnings > 0 && !*ignoreWarnings;
    if (!askErrors && !askWarnings) return true;

    CString question = title + " ";
    if (errors > 0) {
        question.AppendFormat("%d error(s)", errors);
        if (warnings > 0) question += " and ";
    }
    if (warnings > 0) question.AppendFormat("%d warning(s)", warnings);
    question += "\n(Filepath: " + sys::getLongPathName(path::makePath(workingDirectory_, debugFile)) + " )\n\n";
    if (!remarks.IsEmpty()) question += "This may be caused by: \n" + remarks + "\n";
    question += "What would you like to do?";

    const int answer = ms::questionWithInfo(question, text, "Ignore &All", "&Ignore", "&Cancel", 0);
    if (answer == 2) return false;
    if (answer == 0) {
        if (errors > 0) *ignoreErrors = true;
        if (warnings > 0) *ignoreWarnings = true;
    }
    return true;
}


void GeoEASKit::checkDbgFileBT(const CString& debugFile, CString title) {
    static bool ignoreAll = false;
    if (ignoreAll) return;
    CString text;
    if (!loadDbg(debugFile, text, 10000, nullptr, nullptr)) return;
    // Only the first 10000 characters count; the last line read may run past them.
    const CString head = text.Left(10000);
    if (head.Find("Secondary class definitions") < 0 || head.Find("0 ********************") < 0) return;
    const int answer = ms::questionWithInfo(title +
                                                " that there is not enough spread in the secondary data points "
                                                "for the intervals in bivariate distribution. \n\nThis may cause "
                                                "an error in the execution. ",
                                            text, "Ignore &all", "&OK", 0);
    if (answer == 0) ignoreAll = true;
}

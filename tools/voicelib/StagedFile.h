#pragma once

#include <QString>

// A file made in a folder that appears there under its name only once it is
// put in place. Until then it has no name at all (O_TMPFILE), so that an
// install killed half-way leaves nothing behind. Where the file system makes
// no nameless files, it is a hidden file that names this process, which
// removeStale() of a later run clears away once this process has gone.
class StagedFile {
public:
    StagedFile(const QString& folder, const QString& name);
    // Removes the file unless it was put in place.
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    bool isOpen() const { return FDescriptor >= 0; }
    // Why it could not be made.
    const QString& error() const { return FError; }
    // Open for reading and writing, empty at first.
    int descriptor() const { return FDescriptor; }

    // As a new file of the user's would be (the umask's mode, not 0600), on the disk.
    bool seal(QString& error);
    // Renamed into the folder under its name, replacing what is there.
    bool putInPlace(QString& error);

    // The staged files that a run which has ended left in folder, removed.
    static void removeStale(const QString& folder);

private:
    QString hiddenPath() const;

    QString FFolder;
    QString FName;
    int FDescriptor = -1;
    bool FNamed = false; // the hidden file exists
    QString FError;
};

#pragma once

#include <QString>

// The current user's log-on start entry, the XDG autostart file
// $XDG_CONFIG_HOME/autostart/Horalia.desktop (default ~/.config/autostart).
// Its presence is the setting, unless the desktop has marked it disabled;
// its Exec line starts the given executable.
class AutostartEntry {
public:
    AutostartEntry();                              // the current user's entry
    explicit AutostartEntry(const QString& filePath);

    static QString defaultPath();

    const QString& filePath() const { return FFilePath; }
    // Ours is a few hundred bytes, one translated into every language some
    // tens of kilobytes: a larger file is no entry.
    static constexpr qint64 MaxFileSize = 1024 * 1024;

    // Present, and not marked disabled ("Hidden=true", or
    // "X-GNOME-Autostart-enabled=false", as desktops' session settings
    // switch an entry off without deleting it). Raises EFileError "Не
    // удаётся открыть файл %s", the settings file's message, for an entry
    // that cannot be read, is not a regular file of at most MaxFileSize
    // bytes, or lies behind a link another user made.
    bool isEnabled() const;

    // Writes the entry atomically, creating its folder; raises ERegistryError
    // "Не удалось записать данные для 'Horalia'" when it cannot.
    void write(const QString& executablePath) const;

    // Deletes the entry; a missing entry is no error. Never raises.
    bool remove() const;

    // The Exec value that runs exactly this program path with no arguments:
    // one quoted argument, escaped by the Desktop Entry rules.
    static QString execValue(const QString& executablePath);

    // The whole file text for the given executable.
    static QByteArray desktopEntryText(const QString& executablePath);

private:
    QString FFilePath;
};

#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Base of every failure the program raises; the application's event dispatch
// catches it and shows its message in the standard error box.
class Exception : public std::exception {
public:
    explicit Exception(const QString& message);
    const QString& message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// A text that is not a valid date, time or number.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A file that cannot be opened, created or written.
class EFileError : public Exception {
public:
    using Exception::Exception;
};

// The autostart entry cannot be written.
class ERegistryError : public Exception {
public:
    using Exception::Exception;
};

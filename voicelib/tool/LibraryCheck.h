#pragma once

#include <QString>
#include <QStringList>

// Checks a voice library folder: every expected file present, decodable by
// libsndfile, and all in the sample format most of them share.
class LibraryCheck {
public:
    struct Result {
        QStringList problems;   // one line each: missing, undecodable, other format
        QString format;         // the majority format, described; empty if no file decodes
        int checked = 0;
        bool ok() const { return problems.isEmpty(); }
    };

    static Result Run(const QString& folder, const QStringList& names);
};

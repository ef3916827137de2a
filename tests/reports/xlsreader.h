#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

// A workbook as Debian's xlrd reads it back (tests/reports/readxls.py):
// {"sheets": [{"name", "rows", "columns", "cells": [[{"type", "value"}]]}]}.
// An empty object when xlrd could not read it.
inline QJsonObject readXls(const QString &path, int rows = -1)
{
    QStringList args{QStringLiteral(TAVREL_READXLS), path};
    if (rows >= 0)
        args << QStringLiteral("--rows") << QString::number(rows);
    QProcess python;
    // The system Python holds xlrd; another python3 first on PATH may not.
    python.start(QStringLiteral("/usr/bin/python3"), args);
    if (!python.waitForFinished(120000) || python.exitCode() != 0) {
        qWarning("xlrd: %s", python.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

inline QJsonObject sheetOf(const QJsonObject &book, int sheet = 0)
{
    return book.value(QStringLiteral("sheets")).toArray().at(sheet).toObject();
}

inline QJsonObject cellOf(const QJsonObject &sheet, int row, int column)
{
    return sheet.value(QStringLiteral("cells")).toArray().at(row).toArray().at(column).toObject();
}

inline QString typeOf(const QJsonObject &sheet, int row, int column)
{
    return cellOf(sheet, row, column).value(QStringLiteral("type")).toString();
}

inline QJsonValue valueOf(const QJsonObject &sheet, int row, int column)
{
    return cellOf(sheet, row, column).value(QStringLiteral("value"));
}

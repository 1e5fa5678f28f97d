#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// The compound file container of .xls workbooks (a small file system of sectors in one file): a
// header, sector allocation tables, a directory of named streams and a mini stream for the small
// ones. Only reading one named stream is needed, to look at a workbook before freexl opens it.
//
// The container is hostile input: every sector number, chain and size is checked against the
// file, chains that loop are refused, and nothing is read beyond the file or maxBytes.

// The first stream whose name is one of names (compared without case), or an empty array with
// error set.
QByteArray ReadCompoundStream(const QByteArray &file, const QStringList &names, qint64 maxBytes, QString &error);

#pragma once
// Pictures the tests keep in build/tests/artefacts/: "<name>-<platform>.png", where the platform is
// STLX_ARTEFACT_SUFFIX when set (the Xvfb runs) or the Qt platform's name.
#include <QDir>
#include <QGuiApplication>
#include <QImage>

inline bool SaveArtefact(const QImage &picture, const QString &name)
{
    const QString folder = QStringLiteral(STLX_BINARY_DIR "/tests/artefacts");
    QDir().mkpath(folder);
    const QByteArray suffix = qgetenv("STLX_ARTEFACT_SUFFIX");
    const QString platform = suffix.isEmpty() ? QGuiApplication::platformName() : QString::fromLatin1(suffix);
    return picture.save(folder + QLatin1Char('/') + name + QLatin1Char('-') + platform + QStringLiteral(".png"));
}

#pragma once

#include <QByteArray>
#include <QString>

// Replaces a file's whole content so that readers see either the old or the
// new bytes, never a mix: a failed open, a short write (full disk, size limit)
// or a failed rename leaves the previous file as it was. False on failure.
bool writeFileAtomically(const QString &fileName, const QByteArray &bytes);

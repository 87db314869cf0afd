#pragma once

#include <QString>

class QNetworkReply;
class QNetworkRequest;

// Every byte limit on an HTTP reply counts what the body holds, not what
// came over the wire. Qt's network access asks for gzip and deflate on its
// own and inflates the body before any reader sees it, so a small packed
// body (1 MB that inflates to 1 GiB) would pass every count only after it
// had filled memory. Each request therefore asks for the body as it is
// ("Accept-Encoding: identity", which also turns Qt's inflating off), and a
// reply that comes packed all the same is refused: its real size cannot be
// bounded before it is unpacked.

// Asks for the body unpacked.
void askPlainBody(QNetworkRequest &request);

// Why the reply cannot be taken: the host packed its body although asked not
// to (naming the packing); empty when the body comes as it is. Read once the
// reply's head came (metaDataChanged, or any later signal).
QString packedBodyProblem(const QNetworkReply *reply);

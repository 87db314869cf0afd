#pragma once

#include <QByteArray>

// Signatures of what the demo cloud serves: firmware files with a signature
// line (RSA-2048, PKCS#1 v1.5 over the SHA-256 of the file without that
// line, a stand-in for the maker's own scheme) and detached Ed25519
// signatures of installers.
namespace DemoSigning {

// The file with a "firmware_signature" line after its first line.
QByteArray withSignatureLine(const QByteArray &file, const QByteArray &base64);
// `file` signed with the PEM private key; empty when the key is no RSA key.
QByteArray signFirmware(const QByteArray &file, const QByteArray &privateKeyPem);

// An Ed25519 key made for the run.
class InstallerKey
{
public:
    InstallerKey();
    ~InstallerKey();
    InstallerKey(const InstallerKey &) = delete;
    InstallerKey &operator=(const InstallerKey &) = delete;

    // Base64 of the 32-byte public key (the station's installerPublicKey).
    QByteArray publicKeyBase64() const;
    // 64 bytes; empty on failure.
    QByteArray sign(const QByteArray &message) const;

private:
    struct Key;
    Key *m_key;
};

} // namespace DemoSigning

/*
 * Produces the demo cloud's two kinds of signature with OpenSSL: RSA PKCS#1 v1.5 signatures over a
 * firmware file's SHA-256, embedded as a line inside the file, and detached Ed25519 signatures
 * from a key pair generated when an InstallerKey is constructed. Failure paths return an empty
 * QByteArray, and OpenSSL objects are held in unique_ptr with their free functions so early
 * returns release them.
 */
#include "DemoSigning.h"

#include <QCryptographicHash>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>

namespace DemoSigning {

QByteArray withSignatureLine(const QByteArray &file, const QByteArray &base64)
{
    // With no newline indexOf gives -1, so firstEnd is 0 and the line goes before all the content;
    // for "{\n}\n" it lands after "{".
    const int firstEnd = file.indexOf('\n') + 1;
    return file.left(firstEnd) + "    \"firmware_signature\": \"" + base64 + "\",\n" + file.mid(firstEnd);
}

QByteArray signFirmware(const QByteArray &file, const QByteArray &privateKeyPem)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(privateKeyPem.constData(), privateKeyPem.size()),
                                                  &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA)
        return {};
    // The signature covers the file as given, before the signature line is added.
    const QByteArray digest = QCryptographicHash::hash(file, QCryptographicHash::Sha256);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                                    &EVP_PKEY_CTX_free);
    // The first sign call with a null buffer only reports the maximum length; the second writes
    // the signature and may shrink size, hence the truncate.
    size_t size = 0;
    const auto *md = reinterpret_cast<const unsigned char *>(digest.constData());
    // Setting the signature digest makes OpenSSL wrap the precomputed hash in its SHA-256
    // DigestInfo before PKCS#1 v1.5 padding.
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1
        || EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha256()) != 1
        || EVP_PKEY_sign(ctx.get(), nullptr, &size, md, size_t(digest.size())) != 1)
        return {};
    QByteArray signature(int(size), '\0');
    if (EVP_PKEY_sign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &size, md,
                      size_t(digest.size()))
        != 1)
        return {};
    signature.truncate(int(size));
    return withSignatureLine(file, signature.toBase64());
}

// Keeps the OpenSSL key out of the header; InstallerKey owns it through a raw pointer freed in the
// destructor, with copying deleted.
struct InstallerKey::Key
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey {nullptr, &EVP_PKEY_free};
};

InstallerKey::InstallerKey() : m_key(new Key)
{
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                    &EVP_PKEY_CTX_free);
    EVP_PKEY *made = nullptr;
    // If generation fails pkey stays null, and publicKeyBase64() and sign() then return empty.
    if (ctx && EVP_PKEY_keygen_init(ctx.get()) == 1 && EVP_PKEY_keygen(ctx.get(), &made) == 1)
        m_key->pkey.reset(made);
}

InstallerKey::~InstallerKey()
{
    delete m_key;
}

QByteArray InstallerKey::publicKeyBase64() const
{
    unsigned char raw[32];
    size_t size = sizeof raw;
    if (!m_key->pkey || EVP_PKEY_get_raw_public_key(m_key->pkey.get(), raw, &size) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char *>(raw), int(size)).toBase64();
}

QByteArray InstallerKey::sign(const QByteArray &message) const
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char signature[64];
    size_t size = sizeof signature;
    // Ed25519 signs the message in one pass with no separate digest, hence the null digest type
    // and a one-shot EVP_DigestSign.
    if (!m_key->pkey || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, m_key->pkey.get()) != 1
        || EVP_DigestSign(ctx.get(), signature, &size, reinterpret_cast<const unsigned char *>(message.constData()),
                          size_t(message.size()))
               != 1)
        return {};
    return QByteArray(reinterpret_cast<const char *>(signature), int(size));
}

} // namespace DemoSigning

#pragma once

// Signed firmware files for the suites: an RSA-2048 key pair made for the
// run (the simulated vehicle checks PKCS#1 v1.5 signatures over a SHA-256
// with its public half), and a firmware file with a signature line.

#include <QByteArray>

#include "DemoSigning.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>

namespace signing {

// An RSA-2048 key pair made for the run; signatures PKCS#1 v1.5 over a SHA-256.
struct TestKey
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key {nullptr, &EVP_PKEY_free};

    bool make()
    {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr),
                                                                        &EVP_PKEY_CTX_free);
        EVP_PKEY *made = nullptr;
        if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), 2048) != 1
            || EVP_PKEY_keygen(ctx.get(), &made) != 1)
            return false;
        key.reset(made);
        return true;
    }
    QByteArray publicPem() const
    {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
        PEM_write_bio_PUBKEY(bio.get(), key.get());
        char *data = nullptr;
        const long n = BIO_get_mem_data(bio.get(), &data);
        return QByteArray(data, int(n));
    }
    QByteArray sign(const QByteArray &digest) const
    {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                                        &EVP_PKEY_CTX_free);
        size_t size = 0;
        if (EVP_PKEY_sign_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1
            || EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha256()) != 1
            || EVP_PKEY_sign(ctx.get(), nullptr, &size, reinterpret_cast<const unsigned char *>(digest.constData()),
                             size_t(digest.size()))
                   != 1)
            return {};
        QByteArray out(int(size), '\0');
        EVP_PKEY_sign(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &size,
                      reinterpret_cast<const unsigned char *>(digest.constData()), size_t(digest.size()));
        out.truncate(int(size));
        return out;
    }
};

// The firmware file with a signature line after its first line.
inline QByteArray withSignatureLine(const QByteArray &file, const QByteArray &base64)
{
    return DemoSigning::withSignatureLine(file, base64);
}

} // namespace signing

/*
 * Makes a throwaway certificate authority and a server certificate signed by it, using OpenSSL in
 * memory, and returns them as PEM text for Qt. MakeTestCertificates() creates the authority first
 * because its name and key go into the server certificate. TrustingTestAuthority() then builds the
 * client side from the same result, so both ends must use one TestCertificates value: another call
 * makes new keys.
 */
#include "tools/https/testca.h"

#include <QSslCertificate>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {
template <typename T, void (*Free)(T *)> struct Deleter
{
    void operator()(T *p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

KeyPtr NewKey()
{
    KeyPtr key(EVP_EC_gen("P-256"));
    if (!key)
        throw std::runtime_error("key generation failed");
    return key;
}

// The context gives OpenSSL the subject certificate, from which "hash" derives the key identifier;
// the public key must already be set by then.
void AddExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        throw std::runtime_error("bad certificate extension");
    // X509_add_ext stores a copy, so the extension made here must still be freed.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Without an issuer the result is a self-signed authority; with one it is a server certificate,
// and issuerKey must be that issuer's key.
CertPtr NewCert(EVP_PKEY *key, const char *commonName, long serial, X509 *issuer, EVP_PKEY *issuerKey)
{
    CertPtr cert(X509_new());
    // The field counts from zero: 2 means X.509 version 3, which extensions require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName), -1, -1, 0);
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509 *signer = issuer ? issuer : cert.get();
    if (issuer) {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        // Clients connect by IP address, so the address must be listed here; the common name
        // "localhost" would not match it.
        AddExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    } else {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    // Signing comes last because the signature covers every field and extension set above.
    if (!X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()))
        throw std::runtime_error("signing failed");
    return cert;
}

QByteArray Pem(const std::function<int(BIO *)> &write)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    write(bio.get());
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // The data pointer leads into the BIO's own memory, so the bytes are copied before the BIO is
    // freed on return.
    return QByteArray(data, static_cast<qsizetype>(size));
}
} // namespace

TestCertificates MakeTestCertificates()
{
    KeyPtr caKey = NewKey();
    CertPtr ca = NewCert(caKey.get(), "Stellanox Test CA", 1, nullptr, nullptr);
    KeyPtr serverKey = NewKey();
    CertPtr server = NewCert(serverKey.get(), "localhost", 2, ca.get(), caKey.get());
    TestCertificates out;
    out.caPem = Pem([&](BIO *b) { return PEM_write_bio_X509(b, ca.get()); });
    out.serverCertPem = Pem([&](BIO *b) { return PEM_write_bio_X509(b, server.get()); });
    out.serverKeyPem =
        Pem([&](BIO *b) { return PEM_write_bio_PrivateKey(b, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr); });
    return out;
}

QSslConfiguration TrustingTestAuthority(const TestCertificates &certificates)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // This replaces the default authorities instead of adding to them.
    config.setCaCertificates({QSslCertificate(certificates.caPem)});
    return config;
}

/*
 * Creates short-lived certificates with OpenSSL and hands them over as Qt objects. Both factory
 * methods go through build, which makes a fresh key, fills in the certificate, signs it with the
 * issuer's key or its own, and converts the result through PEM text. An issuer passed in takes the
 * opposite way, from Qt through PEM to OpenSSL. Failures caught by check surface as exceptions.
 */
#include "tools/cloud_standin/TestCertificate.h"

#include <QCryptographicHash>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace lockmere::standin {

namespace {

// Puts the free function into the type, so the pointers below release their object even when check
// throws. The function must return void, which BIO_free_all does and BIO_free does not.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;

void check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what);
}

QByteArray bioText(BIO* bio) {
    BUF_MEM* mem = nullptr;
    BIO_get_mem_ptr(bio, &mem);
    // The buffer still belongs to the BIO, so the bytes are copied out before the BIO is freed.
    return QByteArray(mem->data, static_cast<qsizetype>(mem->length));
}

KeyPtr keyFromPem(const QSslKey& key) {
    const QByteArray pem = key.toPem();
    // The BIO reads from `pem` without copying it, so the byte array has to outlive the BIO.
    BioPtr bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    KeyPtr parsed(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    check(parsed != nullptr, "read key");
    return parsed;
}

CertPtr certFromPem(const QSslCertificate& certificate) {
    const QByteArray pem = certificate.toPem();
    BioPtr bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    CertPtr parsed(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    check(parsed != nullptr, "read certificate");
    return parsed;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    // Adding the extension stores a copy, so `ext` is still freed here.
    ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    check(ext != nullptr && X509_add_ext(cert, ext.get(), -1) == 1, "extension");
}

TestCertificate build(const QString& commonName, const TestCertificate* issuer, bool authority) {
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    check(key != nullptr, "key");
    CertPtr cert(X509_new());
    check(cert != nullptr, "new");
    // Versions count from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit (0xFF becomes 0x7F) keeps the encoded serial within 16 bytes, as DER
    // would otherwise put a zero byte in front to mark it positive.
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Starting an hour back tolerates a clock that runs slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()), -1,
                               -1, 0);

    CertPtr issuerCert;
    KeyPtr issuerKey;
    if (issuer) {
        issuerCert = certFromPem(issuer->certificate);
        issuerKey = keyFromPem(issuer->key);
        X509_set_issuer_name(cert.get(), X509_get_subject_name(issuerCert.get()));
    } else {
        X509_set_issuer_name(cert.get(), name);
    }
    // Without an issuer the certificate acts as its own, for the extensions as for the signature.
    X509* signer = issuerCert ? issuerCert.get() : cert.get();
    if (authority) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    }
    addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    // Signing comes last because the signature covers names, dates, key and extensions; a later
    // change would invalidate it.
    check(X509_sign(cert.get(), issuerKey ? issuerKey.get() : key.get(), EVP_sha256()) > 0, "sign");

    BioPtr certBio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_X509(certBio.get(), cert.get()) == 1, "write certificate");
    BioPtr keyBio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1, "write key");

    TestCertificate result;
    result.certificate = QSslCertificate(bioText(certBio.get()), QSsl::Pem);
    result.key = QSslKey(bioText(keyBio.get()), QSsl::Ec, QSsl::Pem);
    // Qt reports unreadable PEM through null objects, not exceptions.
    check(!result.certificate.isNull() && !result.key.isNull(), "convert");
    return result;
}

}  // namespace

// The hash covers the whole certificate, not just its key, so each newly made certificate has
// another pin, even under the same name.
QString TestCertificate::pin() const {
    return QString::fromLatin1(QCryptographicHash::hash(certificate.toDer(), QCryptographicHash::Sha256).toBase64());
}

TestCertificate TestCertificate::make(const QString& commonName, const TestCertificate* issuer) {
    return build(commonName, issuer, false);
}

TestCertificate TestCertificate::makeAuthority(const QString& commonName) { return build(commonName, nullptr, true); }

}  // namespace lockmere::standin

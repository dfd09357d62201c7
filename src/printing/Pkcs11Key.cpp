/*
 * Opens a key on a PKCS#11 token through the modules p11-kit has registered, and wraps it as an
 * OpenSSL RSA key whose signing is done by the token. open walks the present tokens, optionally
 * filtered by label. It logs in on the first token that holds a certificate with the given label,
 * reads that certificate and finds the private key with the same label. The key carries a pointer
 * to the Session in RSA ex-data, and tokenSign uses that pointer to run C_Sign. The Pkcs11Key must
 * therefore stay open while the key is used. close logs out, closes the session and releases the
 * modules; fail calls close too.
 */
#include "printing/Pkcs11Key.h"

// The token's key is an RSA key with its own method (the private operation
// goes to C_Sign); OpenSSL 3 keeps that method interface as deprecated.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <p11-kit/p11-kit.h>
#include <p11-kit/pkcs11.h>

#include <QRegularExpression>

#include <vector>

struct Pkcs11Key::Session
{
    CK_FUNCTION_LIST **modules = nullptr;   // loaded and initialized through p11-kit
    CK_FUNCTION_LIST_PTR f = nullptr;       // the module of the token in use
    CK_SESSION_HANDLE session = CK_INVALID_HANDLE;
    // Lets close log out only after a successful C_Login.
    bool loggedIn = false;
    // The private key that tokenSign signs with.
    CK_OBJECT_HANDLE key = CK_INVALID_HANDLE;
};

namespace {

QString ckError(const char *call, CK_RV rv)
{
    // E.g. ("C_Login", 0x5) gives "C_Login: 0x00000005": at least eight lowercase hex digits.
    return QStringLiteral("%1: 0x%2").arg(QLatin1String(call)).arg(qulonglong(rv), 8, 16, QLatin1Char('0'));
}

int sessionIndex()
{
    // One ex-data index for the whole process, allocated on first use.
    static const int index = RSA_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// DigestInfo prefixes (RFC 8017, 9.2) of the digests a CMS signature uses.
QByteArray digestInfoPrefix(int type)
{
    switch (type) {
    case NID_sha1:
        return QByteArray::fromHex("3021300906052b0e03021a05000414");
    case NID_sha256:
        return QByteArray::fromHex("3031300d060960864801650304020105000420");
    case NID_sha384:
        return QByteArray::fromHex("3041300d060960864801650304020205000430");
    case NID_sha512:
        return QByteArray::fromHex("3051300d060960864801650304020305000440");
    default:
        return {};
    }
}

int tokenSign(int type, const unsigned char *m, unsigned int mLength, unsigned char *sig, unsigned int *sigLength, const RSA *rsa)
{
    // OpenSSL calls this in place of its own RSA signing. It prepends the DigestInfo prefix to the
    // digest and lets the token pad and sign it under CKM_RSA_PKCS. It returns 0, which OpenSSL
    // takes as failure, when no session is attached or the digest type has no prefix.
    auto *s = static_cast<Pkcs11Key::Session *>(RSA_get_ex_data(rsa, sessionIndex()));
    const QByteArray prefix = digestInfoPrefix(type);
    if (!s || prefix.isEmpty())
        return 0;
    QByteArray info = prefix + QByteArray(reinterpret_cast<const char *>(m), int(mLength));
    CK_MECHANISM mechanism{CKM_RSA_PKCS, nullptr, 0};
    if (s->f->C_SignInit(s->session, &mechanism, s->key) != CKR_OK)
        return 0;
    // sig has room for RSA_size bytes, the modulus length; the token writes back the length it
    // used.
    CK_ULONG length = CK_ULONG(RSA_size(rsa));
    if (s->f->C_Sign(s->session, reinterpret_cast<CK_BYTE_PTR>(info.data()), CK_ULONG(info.size()), sig, &length) != CKR_OK)
        return 0;
    *sigLength = static_cast<unsigned int>(length);
    return 1;
}

RSA_METHOD *tokenMethod()
{
    // Built once per process: a copy of OpenSSL's default RSA method in which only the sign
    // callback is replaced.
    static RSA_METHOD *method = [] {
        RSA_METHOD *m = RSA_meth_dup(RSA_PKCS1_OpenSSL());
        RSA_meth_set1_name(m, "Vellumar PKCS#11 token");
        RSA_meth_set_sign(m, tokenSign);
        return m;
    }();
    return method;
}

} // namespace

Pkcs11Key::Pkcs11Key() = default;

Pkcs11Key::~Pkcs11Key()
{
    close();
}

Pkcs11Key::Result Pkcs11Key::fail(Result result, const QString &text)
{
    // Closing here means a failed open leaves no session or modules behind.
    m_error = text;
    close();
    return result;
}

void Pkcs11Key::close()
{
    // Each member is reset after release, so a second call does nothing. The order is logout, then
    // closing the session, then releasing the modules that own the session.
    EVP_PKEY_free(m_key);
    m_key = nullptr;
    X509_free(m_cert);
    m_cert = nullptr;
    if (m_session) {
        Session &s = *m_session;
        if (s.loggedIn)
            s.f->C_Logout(s.session);
        if (s.session != CK_INVALID_HANDLE)
            s.f->C_CloseSession(s.session);
        if (s.modules)
            p11_kit_modules_finalize_and_release(s.modules);
        m_session.reset();
    }
}

bool Pkcs11Key::namesAFile(const QString &token)
{
    static const QRegularExpression library(QStringLiteral("\\.(so(\\.[0-9]+)*|dll|dylib)$"), QRegularExpression::CaseInsensitiveOption);
    // E.g. "libtoken.so.1", "token.DLL" or any name with a slash or backslash counts as a file;
    // "My Token" does not.
    return token.contains(QLatin1Char('/')) || token.contains(QLatin1Char('\\')) || library.match(token.trimmed()).hasMatch();
}

QString Pkcs11Key::fileRefusal(const QString &token)
{
    return QStringLiteral("'%1' não é o nome de um token. Um módulo PKCS#11 não é carregado de um arquivo indicado no banco de dados: "
                          "informe o nome do token; os módulos são os registrados nesta estação (p11-kit).")
        .arg(token);
}

Pkcs11Key::Result Pkcs11Key::open(const QString &token, const QString &label, const QByteArray &pin)
{
    // Any previously opened token is released first.
    close();
    if (namesAFile(token))
        return fail(Failed, fileRefusal(token));
    m_session = std::make_unique<Session>();
    Session &s = *m_session;
    // Loads every module registered with p11-kit; the result is null on failure, and
    // p11_kit_message gives the reason.
    s.modules = p11_kit_modules_load_and_initialize(0);
    if (!s.modules) {
        const char *why = p11_kit_message();
        return fail(Failed, QStringLiteral("Os módulos PKCS#11 desta estação não puderam ser carregados: %1")
                                .arg(why ? QString::fromUtf8(why) : QString()));
    }

    // The tokens present, with their modules, in the order p11-kit lists them.
    std::vector<std::pair<CK_FUNCTION_LIST_PTR, CK_SLOT_ID>> slotIds;
    for (CK_FUNCTION_LIST **m = s.modules; *m; ++m) {
        CK_ULONG count = 0;
        // The first call only counts the slots that have a token present; the second call fills
        // the list, and the count may shrink in between.
        if ((*m)->C_GetSlotList(CK_TRUE, nullptr, &count) != CKR_OK || count == 0)
            continue;
        std::vector<CK_SLOT_ID> ids(count);
        if ((*m)->C_GetSlotList(CK_TRUE, ids.data(), &count) != CKR_OK)
            continue;
        ids.resize(count);
        for (CK_SLOT_ID id : ids) {
            CK_TOKEN_INFO info{};
            if ((*m)->C_GetTokenInfo(id, &info) != CKR_OK)
                continue;
            // Token labels are fixed-width fields padded with spaces; trimming makes them
            // comparable. A blank token name accepts every token.
            const QString tokenLabel = QString::fromUtf8(reinterpret_cast<const char *>(info.label), sizeof info.label).trimmed();
            if (!token.trimmed().isEmpty() && tokenLabel != token.trimmed())
                continue;
            slotIds.emplace_back(*m, id);
        }
    }
    if (slotIds.empty())
        return fail(NotFound, token.trimmed().isEmpty() ? QStringLiteral("Nenhum token foi encontrado nesta estação.")
                                                        : QStringLiteral("O token '%1' não foi encontrado nesta estação.").arg(token));

    QByteArray labelBytes = label.toUtf8();
    // Searches the session open at the time of the call for an object with this class and label.
    // It returns the first match, or CK_INVALID_HANDLE when there is none.
    auto find = [&](CK_OBJECT_CLASS kind) {
        CK_ATTRIBUTE query[] = {{CKA_CLASS, &kind, sizeof kind}, {CKA_LABEL, labelBytes.data(), CK_ULONG(labelBytes.size())}};
        CK_OBJECT_HANDLE found = CK_INVALID_HANDLE;
        CK_ULONG n = 0;
        if (s.f->C_FindObjectsInit(s.session, query, 2) == CKR_OK) {
            s.f->C_FindObjects(s.session, &found, 1, &n);
            s.f->C_FindObjectsFinal(s.session);
        }
        return n == 1 ? found : CK_INVALID_HANDLE;
    };

    // Tokens are tried in order. The first token holding the certificate is used, and after a
    // failed login no other token is tried.
    for (const auto &[module, slot] : slotIds) {
        s.f = module;
        CK_RV rv = s.f->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &s.session);
        if (rv != CKR_OK)
            continue;
        // The certificate is public: only a token that holds it is asked for the PIN.
        const CK_OBJECT_HANDLE certObject = find(CKO_CERTIFICATE);
        if (certObject != CK_INVALID_HANDLE) {
            rv = s.f->C_Login(s.session, CKU_USER, reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char *>(pin.constData())), CK_ULONG(pin.size()));
            // Only these two codes count as a wrong PIN, which the caller may ask for again.
            if (rv == CKR_PIN_INCORRECT || rv == CKR_PIN_LEN_RANGE)
                return fail(WrongPin, QStringLiteral("PIN do token inválido."));
            if (rv == CKR_PIN_LOCKED)
                return fail(Failed, QStringLiteral("O PIN do token está bloqueado."));
            if (rv != CKR_OK)
                return fail(Failed, ckError("C_Login", rv));
            s.loggedIn = true;
            s.key = find(CKO_PRIVATE_KEY);
            if (s.key == CK_INVALID_HANDLE)
                return fail(NotFound, QStringLiteral("A chave '%1' não foi encontrada no token.").arg(label));
            // The first call, with a null pValue, gets the length; the second fills the buffer.
            CK_ATTRIBUTE value{CKA_VALUE, nullptr, 0};
            if (s.f->C_GetAttributeValue(s.session, certObject, &value, 1) != CKR_OK)
                return fail(Failed, QStringLiteral("O certificado '%1' não pôde ser lido do token.").arg(label));
            QByteArray der(int(value.ulValueLen), '\0');
            value.pValue = der.data();
            if (s.f->C_GetAttributeValue(s.session, certObject, &value, 1) != CKR_OK)
                return fail(Failed, QStringLiteral("O certificado '%1' não pôde ser lido do token.").arg(label));
            const unsigned char *p = reinterpret_cast<const unsigned char *>(der.constData());
            m_cert = d2i_X509(nullptr, &p, der.size());
            if (!m_cert)
                return fail(Failed, QStringLiteral("O certificado '%1' do token não é um certificado X.509.").arg(label));
            // The public half comes from the certificate; only the private operation goes to the
            // token.
            const RSA *publicRsa = EVP_PKEY_get0_RSA(X509_get0_pubkey(m_cert));
            if (!publicRsa)
                return fail(Failed, QStringLiteral("Somente chaves RSA do token são oferecidas."));
            RSA *rsa = RSAPublicKey_dup(publicRsa);
            RSA_set_method(rsa, tokenMethod());
            // The ex-data points at the Session that m_session owns, so the key works only while
            // this object stays open.
            RSA_set_ex_data(rsa, sessionIndex(), &s);
            m_key = EVP_PKEY_new();
            // m_key takes ownership of rsa; close frees both through EVP_PKEY_free.
            EVP_PKEY_assign_RSA(m_key, rsa);
            return Ok;
        }
        // A token without the certificate has its session closed before the next token is tried.
        s.f->C_CloseSession(s.session);
        s.session = CK_INVALID_HANDLE;
    }
    return fail(NotFound, QStringLiteral("O certificado '%1' não foi encontrado no token.").arg(label));
}

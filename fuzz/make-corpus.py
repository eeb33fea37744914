#!/usr/bin/env python3
"""Writes the seed inputs and the reproducers of past faults into fuzz/corpus/<target>/.

Run it again after changing it; libFuzzer adds what it finds in its own working folder, and
only inputs worth keeping (a crash's reproducer, a small new shape) are copied here by hand.
"""
import base64
import gzip
import json
import os
import struct
import uuid

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def put(target, name, content):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(content, str):
        content = content.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(content)


def b64(n, fill=1):
    return base64.b64encode(bytes([fill]) * n).decode()


def kdf(memory=65536, iterations=3, parallelism=4):
    return {"algorithm": "argon2id", "memory": memory, "iterations": iterations,
            "parallelism": parallelism, "salt": b64(32)}


def envelope(**extra):
    file = {"version": 1, "encryption": {"algorithm": "aes-256-gcm", "iv": b64(12), "tag": b64(16)},
            "data": b64(40), "sync": {"lastModified": 1700000000000, "deviceId": str(uuid.UUID(int=1)),
                                      "checksum": b64(32)},
            "kdf": kdf(), "wrappedVaultKey": b64(32), "wrappingIv": b64(12), "wrappingTag": b64(16)}
    file.update(extra)
    return json.dumps(file, separators=(",", ":"))


NESTED = "[" * 20000 + "]" * 20000
NESTED_OBJECTS = '{"a":' * 20000 + "1" + "}" * 20000

# Vault file envelopes.
put("vault_file", "personal", envelope())
put("vault_file", "shared", envelope(version=2, shared=True, members={
    "u1": {"email": "a@example.org", "role": "owner", "wrappedVaultKey": b64(32), "wrappingIv": b64(12),
           "wrappingTag": b64(16), "kdf": kdf()}}))
put("vault_file", "recovery", envelope(recoveryEnabled=True, recoveryWrappedVaultKey=b64(32),
                                       recoveryIv=b64(12), recoveryTag=b64(16), recoveryKdf=kdf()))
put("vault_file", "minimal", '{"version":1,"encryption":{"iv":"","tag":""},"data":""}')
# Reproducers: deep nesting crashed the program before any password was asked; huge key
# derivation parameters and an object of 100,000 keys hung it.
put("vault_file", "nested-arrays", '{"version":1,"encryption":' + NESTED + "}")
put("vault_file", "nested-objects", '{"sync":' + NESTED_OBJECTS + "}")
put("vault_file", "kdf-huge", envelope(kdf=kdf(memory=8 * 1024 * 1024, iterations=2**32 - 1, parallelism=16)))
put("vault_file", "many-keys",
    "{" + ",".join('"k%d":%d' % (i, i) for i in range(12000)) + ',"data":"","encryption":{"iv":"","tag":""}}')

# Payloads.
entry = {"id": str(uuid.UUID(int=7)), "title": "Bank", "username": "anna", "password": "geheim",
         "url": "https://bank.example", "notes": "n", "tags": ["a", "b"], "favorite": True,
         "customFields": [{"name": "PIN", "value": "1234", "hidden": True, "type": "text"}],
         "totp": {"secret": "JBSWY3DPEHPK3PXP", "digits": 6, "period": 30, "algorithm": "SHA1"},
         "createdAt": 1700000000000, "updatedAt": 1700000000000}
put("payload", "one-entry", json.dumps({"entries": [entry], "categories": ["Bank"], "settings": {}}))
put("payload", "empty", "{}")
put("payload", "nested", '{"entries":[{"customFields":' + NESTED + "}]}")

# Registry.
put("registry", "two-rows", json.dumps({"vaults": [
    {"id": "default", "name": "Standard", "createdAt": "2024-05-01T13:45:59.260007", "isDefault": True},
    {"id": "lq2x9k1", "name": "Firma", "createdAt": "2024-05-01T13:45:59.260Z", "isDefault": False,
     "isShared": True, "sharedVaultId": "s1", "ownerEmail": "o@example.org", "role": "editor", "userId": "u"}]}))
put("registry", "nested", '{"vaults":' + NESTED + "}")

# CSV in the six layouts (first byte: layout index).
csv = {
    0: "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,login_totp\n"
       ',1,login,Bank,"a note","PIN: 1234\nTAN: 9",0,https://bank.example,anna,geheim,JBSWY3DPEHPK3PXP\n',
    1: '"Group","Title","Username","Password","URL","Notes","TOTP"\n"Root","Mail","bob","pw","https://m.example","",""\n',
    2: "Title,Url,Username,Password,OTPAuth,Favorite,Archived,Tags,Notes\nMail,https://m.example,bob,pw,,,,,\n",
    3: "name,url,username,password,note\nMail,https://m.example,bob,pw,\n",
    4: "url,username,password,totp,extra,name,grouping,fav\nhttps://m.example,bob,pw,,,Mail,Work,0\n",
    5: "type,name,url,email,username,password,note,totp,createTime,modifyTime,vault\n"
       "login,Mail,https://m.example,,bob,pw,,,1700000000,1700000000,Personal\n",
}
for index, text in csv.items():
    put("csv", "layout-%d" % index, bytes([index]) + text.encode())
# Reproducer: a Bitwarden row whose "fields" cell nests arrays crashed the import.
put("csv", "bitwarden-nested-fields", bytes([0]) + (
    "name,fields,login_password\nX,\"" + "[" * 20000 + "]" * 20000 + "\",pw\n").encode())

# Custom fields text.
put("custom_fields", "json", '[{"name":"PIN","value":"1234","type":1},{"name":"x","value":[1,{"a":2}]}]')
put("custom_fields", "lines", "PIN: 1234\nTAN: 99\n")
put("custom_fields", "nested", NESTED)

# KDBX header: a version-4 header with Argon2 parameters, and one asking for 2^32-1 passes.
def variant_dictionary(items):
    out = struct.pack("<H", 0x0100)
    for kind, key, value in items:
        out += bytes([kind]) + struct.pack("<i", len(key)) + key + struct.pack("<i", len(value)) + value
    return out + b"\x00"


def kdbx4_header(iterations, memory):
    argon2d = uuid.UUID("ef636ddf-8c29-444b-91f7-a9a403e30a0c").bytes
    params = variant_dictionary([
        (0x42, b"$UUID", argon2d), (0x05, b"I", struct.pack("<Q", iterations)),
        (0x05, b"M", struct.pack("<Q", memory)), (0x04, b"P", struct.pack("<I", 2)),
        (0x42, b"S", b"\x01" * 32), (0x04, b"V", struct.pack("<I", 0x13))])
    aes = uuid.UUID("31c1f2e6-bf71-4350-be58-05216afc5aff").bytes

    def field(kind, value):
        return bytes([kind]) + struct.pack("<I", len(value)) + value

    out = struct.pack("<III", 0x9AA2D903, 0xB54BFB67, 0x00040000)
    out += field(2, aes) + field(3, struct.pack("<I", 1)) + field(4, b"\x02" * 32) + field(7, b"\x03" * 16)
    out += field(11, params) + field(0, b"\r\n\r\n")
    return out + b"\x00" * 64


put("kdbx_header", "v4-argon2", kdbx4_header(2, 64 * 1024 * 1024))
put("kdbx_header", "v4-huge-kdf", kdbx4_header(2**32 - 1, 2**40))

# Gzip: a small stream and a bomb that inflates far beyond the limit.
put("kdbx_gzip", "small", gzip.compress(b"<KeePassFile/>"))
put("kdbx_gzip", "bomb", gzip.compress(b"\x00" * (64 * 1024 * 1024), compresslevel=9))

# KDBX XML (first byte: inner stream cipher).
xml = ('<?xml version="1.0"?><KeePassFile><Root><Group><Name>Root</Name><Entry><String><Key>Title</Key>'
       '<Value>Mail</Value></String><String><Key>Password</Key><Value Protected="True">' + b64(6) +
       '</Value></String><Times><CreationTime>2024-05-01T13:45:10Z</CreationTime></Times></Entry>'
       '<Group><Name>Sub</Name></Group></Group></Root></KeePassFile>')
for kind in range(3):
    put("kdbx_xml", "entry-%d" % kind, bytes([kind]) + xml.encode())
put("kdbx_xml", "nested", b"\x00<KeePassFile><Root>" + b"<Group>" * 20000 + b"</Root></KeePassFile>")

# OTP values.
put("otp", "uri", "otpauth://totp/Bank:anna?secret=JBSWY3DPEHPK3PXP&issuer=Bank&digits=8&period=60&algorithm=SHA256")
put("otp", "secret", "jbsw y3dp ehpk 3pxp")
put("otp", "huge-digits", "otpauth://totp/x?secret=JBSWY3DPEHPK3PXP&digits=99999999999999999999&period=-1")

# Recovery codes.
put("recovery_code", "words", " ".join(["abandon"] * 23 + ["art"]))
put("recovery_code", "mixed", "  Abandon\tABANDON\nabandon " * 8)

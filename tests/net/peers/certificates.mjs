import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";

/** Makes NAME.pem and NAME.key in `folder`; `options` go to `openssl req`. */
function issue(folder, name, options) {
  const request = ["req", "-x509", "-days", "2", "-subj", `/CN=${name}`];
  const newKey = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"];
  const files = ["-keyout", `${name}.key`, "-out", `${name}.pem`];
  execFileSync("openssl", [...request, ...newKey, ...files, ...options], {
    cwd: folder,
    stdio: "pipe",
  });
  const read = (extension) => readFileSync(join(folder, `${name}.${extension}`));
  return { key: read("key"), cert: read("pem") };
}

/** A fresh authority, one server identity that deserves trust and two that do not. */
export function makeCertificates(folder) {
  const server = (name, authority, hosts) =>
    issue(folder, name, [
      ...["-CA", `${authority}.pem`, "-CAkey", `${authority}.key`],
      ...["-addext", "basicConstraints=CA:FALSE"],
      ...["-addext", `subjectAltName=${hosts.map((host) => `DNS:${host}`).join(",")}`],
    ]);
  issue(folder, "authority", []);
  issue(folder, "stranger", []);
  return {
    authorityFile: join(folder, "authority.pem"),
    trusted: server("trusted", "authority", ["localhost", "peer.test"]),
    misnamed: server("misnamed", "authority", ["elsewhere.test"]),
    untrusted: server("untrusted", "stranger", ["localhost"]),
  };
}

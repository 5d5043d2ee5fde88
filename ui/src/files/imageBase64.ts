// Bytes as standard Base64, converted in slices so that a large image does
// not exceed the engine's limit on the arguments of one call.
export const BASE64_SLICE = 32_768;

export function bytesToBase64(bytes: Uint8Array): string {
  let binary = "";
  for (let at = 0; at < bytes.length; at += BASE64_SLICE) {
    binary += String.fromCharCode.apply(null, bytes.subarray(at, at + BASE64_SLICE) as unknown as number[]);
  }
  return btoa(binary);
}

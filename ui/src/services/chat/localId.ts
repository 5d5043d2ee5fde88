// Local ids for tabs and messages: the time in base 36 and seven random
// base-36 characters.
export function makeLocalId(now: number = Date.now(), random: number = Math.random()): string {
  return now.toString(36) + random.toString(36).slice(2, 9);
}

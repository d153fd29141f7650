-- ardour7-lua state-bytes.lua STATE_TTL OUT
-- Writes the Tarnix state bytes that an LV2 state.ttl carries (the StateString:
-- JUCE's MemoryBlock::toBase64Encoding, "size." then six bits per character,
-- lowest bit first) to OUT, for tarnix-render --state.
local ttl, out = arg[1], arg[2]
local file = assert(io.open(ttl, "rb"))
local text = file:read("a")
file:close()
local encoded = text:match("<https://kestro.audio/plugins/tarnix:StateString>%s*\"([^\"]*)\"")
assert(encoded, "no Tarnix StateString in " .. ttl)
local size, digits = encoded:match("^(%d+)%.(.*)$")
size = tonumber(size)
assert(size, "no size in the StateString")

local alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
local bytes = {}
for i = 1, size do bytes[i] = 0 end
local bit = 0
for c in digits:gmatch(".") do
  local value = alphabet:find(c, 1, true)
  assert(value, "bad character in the StateString")
  value = value - 1
  for b = 0, 5 do
    if bit < size * 8 and (value >> b) & 1 == 1 then
      local index = (bit >> 3) + 1
      bytes[index] = bytes[index] | (1 << (bit & 7))
    end
    bit = bit + 1
  end
end
local chars = {}
for i = 1, size do chars[i] = string.char(bytes[i]) end
file = assert(io.open(out, "wb"))
file:write(table.concat(chars))
file:close()
print(string.format("ardour-check: %d state bytes written to %s", size, out))

-- The twin of lua/crosscall.lua for LuaJIT, which has no & operator: 10^6 calls of a function that
-- another chunk defines, found by its name.
local library = load("local band = bit.band; function Combine(a, b) return band(a + b, 1023) end; return { Combine = Combine }")()
local acc = 0
for i = 0, 999999 do
  acc = library["Combine"](acc, i)
end
print(acc)

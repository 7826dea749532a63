-- The twin of lua/loops.lua for LuaJIT, which has no ~ operator: 10^8 inner steps.
local bxor = bit.bxor
local acc = 0
for i = 0, 9999 do
  for j = 0, 9999 do
    acc = bxor(acc, j)
  end
end
print(acc)

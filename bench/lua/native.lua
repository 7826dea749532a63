-- 10^6 calls of a native function (string.len).
local s = "hello"
local len = string.len
local n = 0
for i = 1, 1000000 do
  n = n + len(s)
end
print(n)

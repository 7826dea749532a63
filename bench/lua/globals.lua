-- Global int and float arrays read and written inside small functions that a hot loop calls:
-- 10^7 calls.
local counts, weights = {}, {}
for k = 0, 1023 do counts[k] = 0; weights[k] = 0.0 end

local function Record(k, w)
  counts[k] = counts[k] + 1
  weights[k] = weights[k] * 0.5 + w
end

local function CountOf(k) return counts[k] end

local total = 0
for i = 0, 4999999 do
  Record(i % 1024, (i % 8) + 0.0)
  if CountOf((i * 7) % 1024) > 2000 then total = total + 1 end
end
print(total + math.floor(weights[5]))

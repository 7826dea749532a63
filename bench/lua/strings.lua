-- Building and comparing strings: 50 runs of 12,000 rounds.
local count
for run = 1, 50 do
  count = 0
  for i = 0, 11999 do
    local s = "item" .. tostring(i % 100)
    local t = "item" .. tostring(i % 50)
    if s == t then count = count + 1 end
    if s < t then count = count + 2 end
  end
end
print(count)

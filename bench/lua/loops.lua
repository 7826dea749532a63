-- Nested integer loops: 10^8 inner steps.
local acc = 0
for i = 0, 9999 do
  for j = 0, 9999 do
    acc = acc ~ j
  end
end
print(acc)

-- Float arithmetic in a loop: 10^7 steps.
local x, y = 0.0, 1.0
for i = 0, 9999999 do
  x = x * 0.999 + 1.5 / (1.0 + y)
  y = y + 0.25
end
print(x)

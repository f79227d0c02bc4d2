[playlist]
NumberOfEntries=3
File1=http://a.example/live
Title1=A
Length1=-1
File2=b.mp3
File4=d.mp3
Version=2
